# The runs between several driver processes: network play on loopback (with the host lost) and
# play by e-mail between two homes. Included from this folder's CMakeLists.txt once the driver
# exists. Each run plays the shortened sample battle; with E2E_LONG the whole battle as well.

# The Qt-free e-mail reader of the program, for the e-mail run's comparisons.
add_executable(e2e_email_decode EmailDecode.cpp)
target_link_libraries(e2e_email_decode PRIVATE zrk_base)
target_include_directories(e2e_email_decode PRIVATE ${PROJECT_SOURCE_DIR})

# name, script, time-out in seconds, processes
set(xc_net_mail_runs
    "E2E.NetworkLoopback\;net-play.sh\;600\;2"
    "E2E.NetworkHostLost\;net-host-lost.sh\;600\;3"
    # The two homes play one after the other: one process at a time; some ten program starts.
    "E2E.EmailTwoHomes\;email-play.sh\;1200\;1")
foreach(run IN LISTS xc_net_mail_runs)
    list(GET run 0 name)
    list(GET run 1 script)
    list(GET run 2 timeout)
    list(GET run 3 processes)
    xc_e2e_test(${name} ${script} ${timeout} ${processes})
    if(E2E_LONG)
        add_test(NAME ${name}.Long COMMAND ${xc_e2e}/${script} ${xc_e2e_args})
        set_tests_properties(${name}.Long PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 3600
            PROCESSORS ${processes} LABELS e2e-long ENVIRONMENT E2E_FULL=1)
    endif()
endforeach()

# The soak run: a host and a caller play on while a client storms the host with joins, leaves,
# bad frames, refused messages and chat floods for a minute. A minute and a half in all, so only
# with E2E_LONG, under its label.
add_executable(e2e_storm StormPeer.cpp)
target_link_libraries(e2e_storm PRIVATE zrklib)
target_include_directories(e2e_storm PRIVATE ${PROJECT_SOURCE_DIR})

# The stranger of the stranger's run: he joins a network game and tries what he may not do.
add_executable(e2e_stranger Stranger.cpp)
target_link_libraries(e2e_stranger PRIVATE zrklib)
target_include_directories(e2e_stranger PRIVATE ${PROJECT_SOURCE_DIR})
# A stranger trying one way at a time against the players, for runs by hand.
add_executable(e2e_stranger_ways StrangerWays.cpp)
target_link_libraries(e2e_stranger_ways PRIVATE zrklib)
target_include_directories(e2e_stranger_ways PRIVATE ${PROJECT_SOURCE_DIR})
# Strangers who fill everything the players' computers hold for a peer, all at once, for the run
# that measures what that costs them.
add_executable(e2e_fill StrangerFill.cpp)
target_link_libraries(e2e_fill PRIVATE zrklib)
target_include_directories(e2e_fill PRIVATE ${PROJECT_SOURCE_DIR})
# A player who stalls a network game (never says he has seen a phase end, or fills his share of
# the texts that wait), for the runs by hand of a phase end that waits.
add_executable(e2e_stall Stall.cpp)
target_link_libraries(e2e_stall PRIVATE zrklib)
target_include_directories(e2e_stall PRIVATE ${PROJECT_SOURCE_DIR})
# An idle session of many players in one process, for measuring by hand what its network
# threads wake for while nobody plays.
add_executable(e2e_idle NetIdle.cpp)
target_link_libraries(e2e_idle PRIVATE dorq)
target_include_directories(e2e_idle PRIVATE ${PROJECT_SOURCE_DIR})
# The relay of the crossing run: what one player sends to the host is held while the others have
# it already.
add_executable(e2e_proxy Proxy.cpp)
add_executable(e2e_route Route.cpp)
target_link_libraries(e2e_route PRIVATE zrklib)
target_include_directories(e2e_route PRIVATE ${PROJECT_SOURCE_DIR})
# Three players by hand, a Union player's move crossing his Commander's phase end on its way to
# the host.
xc_e2e_test(E2E.NetworkCrossing net-crossing.sh 900 3)
set_tests_properties(E2E.NetworkCrossing PROPERTIES
    ENVIRONMENT "E2E_PROXY=$<TARGET_FILE:e2e_proxy>")
# Two games by hand (mouse and keys through the X server), the second with the stranger: some ten
# program windows in all, two at a time.
xc_e2e_test(E2E.NetworkStranger net-stranger.sh 900 2)
set_tests_properties(E2E.NetworkStranger PROPERTIES
    ENVIRONMENT "E2E_STRANGER=$<TARGET_FILE:e2e_stranger>")
# Strangers filling every cap at once: what the host's and the caller's memory rises by.
xc_e2e_test(E2E.NetworkStrangersMemory net-memory.sh 600 3)
set_tests_properties(E2E.NetworkStrangersMemory PROPERTIES
    ENVIRONMENT "E2E_FILL=$<TARGET_FILE:e2e_fill>;E2E_SANITIZED=$<BOOL:${SANITIZE}>")
# Three people by hand while one computer stands still (the word of a phase he missed, a host
# change after his freeze): minutes of frozen programs, so only with E2E_LONG.
if(E2E_LONG)
    foreach(part word host stall)
        add_test(NAME E2E.NetworkFreeze.${part} COMMAND ${xc_e2e}/net-freeze.sh ${xc_e2e_args})
        set_tests_properties(E2E.NetworkFreeze.${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
            PROCESSORS 3 LABELS e2e-long ENVIRONMENT "FREEZE_PART=${part}")
    endforeach()
endif()
# Three people by hand while one leaves his phase box up 20 s and his Commander ends the phase;
# in the parts a listed stranger gives his key, or joins again, before the Commander's advance.
if(E2E_LONG)
    add_test(NAME E2E.NetworkBox COMMAND ${xc_e2e}/net-box.sh ${xc_e2e_args})
    set_tests_properties(E2E.NetworkBox PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 PROCESSORS 3
        LABELS e2e-long)
    foreach(part key join)
        add_test(NAME E2E.NetworkBox.${part} COMMAND ${xc_e2e}/net-box.sh ${xc_e2e_args})
        set_tests_properties(E2E.NetworkBox.${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
            PROCESSORS 3 LABELS e2e-long ENVIRONMENT
            "BOX_PART=${part};E2E_STRANGER_WAYS=$<TARGET_FILE:e2e_stranger_ways>")
    endforeach()
endif()
if(E2E_LONG)
    # Three people, one behind a slow link or far away, with a stranger at the host's port, or
    # several strangers at once against the one behind a slow and lossy link (over, leave, repeat;
    # repeat29 fills the session's seats); run as root (network namespaces, iptables).
    foreach(part flood again join over leave repeat repeat29)
        string(REGEX REPLACE "[0-9]+$" "" flood_part ${part})
        string(REGEX MATCH "[0-9]+$" flood_strangers ${part})
        add_test(NAME E2E.NetworkFlood.${part} COMMAND ${xc_e2e}/net-flood.sh ${xc_e2e_args})
        set_tests_properties(E2E.NetworkFlood.${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
            PROCESSORS 3 LABELS e2e-long ENVIRONMENT
            "FLOOD_PART=${flood_part};FLOOD_STRANGERS=${flood_strangers};E2E_STRANGER_WAYS=$<TARGET_FILE:e2e_stranger_ways>")
    endforeach()
    add_test(NAME E2E.NetworkSoak COMMAND ${xc_e2e}/net-soak.sh ${xc_e2e_args})
    set_tests_properties(E2E.NetworkSoak PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
        PROCESSORS 3 LABELS e2e-long ENVIRONMENT "E2E_STORM=$<TARGET_FILE:e2e_storm>")
endif()
