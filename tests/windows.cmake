# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of the Windows build, run under Wine: the ones that need no
# fixture of Linux (network namespaces, pure-ftpd, sshd, a session bus). The
# Python servers of support/ run on the Linux side, started through the
# gate support/scriptgate.py (HOMEFLAG_TEST_GATE).
add_library(testsupport STATIC
  support/FtpServer.cpp
  support/FtpServer.h
  support/HttpServer.cpp
  support/HttpServer.h
  support/ScriptProcess.h
  support/ScriptProcess_windows.cpp
  support/SmtpServer.cpp
  support/SmtpServer.h
  support/SshServer.h
  support/SshServer_other.cpp
  support/TestCertificates.cpp
  support/TestCertificates.h
)
target_include_directories(testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
# A Linux path: the gate starts the scripts there.
target_compile_definitions(testsupport PRIVATE
  HOMEFLAG_TEST_SUPPORT_DIR="${CMAKE_CURRENT_SOURCE_DIR}/support")
target_link_libraries(testsupport PUBLIC Qt6::Core Qt6::Network Qt6::Test)

function(homeflag_windows_test name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} testsupport Qt6::Test)
endfunction()

homeflag_windows_test(test_ipreport net/tst_ipreport.cpp net)
# The FTP client and the address rules; the adapters' namespaces skip.
homeflag_windows_test(test_net net/tst_net.cpp net)
target_compile_definitions(test_net PRIVATE ADAPTER_PROBE="")
# The invitation mail is built but not run yet: Schannel refuses the test
# authority's certificates under Wine ("nicht vertrauenswürdig"), so its TLS
# rows fail.
add_executable(mail_windows net/tst_mail.cpp)
target_link_libraries(mail_windows PRIVATE net testsupport Qt6::Test)
homeflag_windows_test(test_dnsschedule engine/tst_dnsschedule.cpp engine)
# The history and the page, each a program of its own.
homeflag_windows_test(test_history
  "engine/main_windows.cpp;engine/tst_history.cpp;engine/FakeControls.h" engine)
target_compile_definitions(test_history PRIVATE
  RUN_TESTS=RunHistoryTests RUN_SCENARIO=RunHistoryScenario)
homeflag_windows_test(test_page "engine/main_windows.cpp;engine/tst_page.cpp" engine)
target_compile_definitions(test_page PRIVATE RUN_TESTS=RunPageTests RUN_SCENARIO=RunPageScenario)
