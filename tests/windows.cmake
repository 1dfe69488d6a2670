# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of the Windows build, run under Wine. So far the ones that need
# no fixture of Linux (network namespaces, pure-ftpd, sshd, a session bus).
function(homeflag_windows_test name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Test)
endfunction()

homeflag_windows_test(test_ipreport net/tst_ipreport.cpp net)
