# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's figures, taken under Wine beside the Linux ones.
add_executable(bench_page bench_page.cpp PeakMemory.h PeakMemory_windows.cpp)
target_link_libraries(bench_page PRIVATE engine psapi)

# Against the pyftpdlib servers the gate starts on the Linux side; no curl
# and no sshd there, so the figures are ours alone.
add_executable(bench_ftp bench_ftp.cpp)
target_link_libraries(bench_ftp PRIVATE net testsupport)
