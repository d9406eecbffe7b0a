cmake_minimum_required(VERSION 3.20)
# Makes a distribution of the system from the system directory the build
# assembled: one folder that stands for the diskettes (map it as drive A:),
# with the installation list, the options, the diskette markers and the
# files. Run as: cmake -DSYSTEM_DIR=... -DDIST_DIR=... -DPROGRAMS="name=path;..." -P make_dist.cmake
file(MAKE_DIRECTORY ${DIST_DIR} ${DIST_DIR}/Q)

# The programs of the installation itself, each under its name.
foreach(p IN LISTS PROGRAMS)
  if(NOT p MATCHES "^([^=/]+)=(.+)$")
    message(FATAL_ERROR "a program is given as name=path, not ${p}")
  endif()
  configure_file(${CMAKE_MATCH_2} ${DIST_DIR}/${CMAKE_MATCH_1} COPYONLY)
  file(CHMOD ${DIST_DIR}/${CMAKE_MATCH_1} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

# Diskette 1: DM, the modules, the parameters, the key labels, the start
# field, the shipped demacs. Optional parts: the help texts (HELP, diskette 2) and the example
# modules in Python with their helper (EXAMPLES). What a run of DM left behind (DALMO.EDT, DALMO1.EDT ...,
# their backups, the run markers DALMO.RUN ..., the lock file DALMO.LCK) stays out.
set(optional "!PYDEMO;!PYWORDS;dalmo.py")
file(GLOB files RELATIVE ${SYSTEM_DIR} ${SYSTEM_DIR}/*)
list(SORT files)
set(core "")
foreach(f IN LISTS files)
  if(IS_DIRECTORY ${SYSTEM_DIR}/${f} OR f MATCHES "^DALMO[0-9]*\\.(EDT|BAK|RUN)$" OR f STREQUAL "DALMO.LCK"
     OR f IN_LIST optional)
    continue()
  endif()
  list(APPEND core ${f})
endforeach()

set(lst "//-C:\\DALMO\\\n")
string(APPEND lst "# Dalmo: the system, diskette 1\n")
string(APPEND lst "//&DISK1\n")
string(APPEND lst "MD %2\nMD %2\\D\nMD %2\\RESULTS\n")
foreach(f IN LISTS core)
  if(f STREQUAL "DALMO.APU")
    continue()
  endif()
  file(COPY ${SYSTEM_DIR}/${f} DESTINATION ${DIST_DIR})
  string(APPEND lst "COPY ${f} %2\\${f}\n")
endforeach()
string(APPEND lst "COPY DALMO.APU %2\\DALMO.APU\n")
# The shipped data set in the data directory (only these: files a run of DM
# saved in D stay behind).
file(MAKE_DIRECTORY ${DIST_DIR}/D)
foreach(f IN ITEMS MEASURE.TXT MEASURE.EDT)
  file(COPY ${SYSTEM_DIR}/D/${f} DESTINATION ${DIST_DIR}/D)
  string(APPEND lst "COPY D\\${f} %2\\D\\${f}\n")
endforeach()
# The shipped demacs (the error demac among them) belong to the system.
file(GLOB demacs RELATIVE ${SYSTEM_DIR}/TUT ${SYSTEM_DIR}/TUT/*)
if(demacs)
  file(MAKE_DIRECTORY ${DIST_DIR}/TUT)
  string(APPEND lst "MD %2\\TUT\n")
  foreach(f IN LISTS demacs)
    file(COPY ${SYSTEM_DIR}/TUT/${f} DESTINATION ${DIST_DIR}/TUT)
    string(APPEND lst "COPY TUT\\${f} %2\\TUT\\${f}\n")
  endforeach()
endif()
# Modules that stand in a directory of their own (FI\F: the word FILE).
foreach(d IN LISTS files)
  if(NOT IS_DIRECTORY ${SYSTEM_DIR}/${d} OR d MATCHES "^(D|RESULTS|TUT|Q)$")
    continue()
  endif()
  file(GLOB programs RELATIVE ${SYSTEM_DIR}/${d} ${SYSTEM_DIR}/${d}/*)
  list(SORT programs)
  if(programs)
    file(MAKE_DIRECTORY ${DIST_DIR}/${d})
    string(APPEND lst "MD %2\\${d}\n")
    foreach(f IN LISTS programs)
      file(COPY ${SYSTEM_DIR}/${d}/${f} DESTINATION ${DIST_DIR}/${d})
      string(APPEND lst "COPY ${d}\\${f} %2\\${d}\\${f}\n")
    endforeach()
  endif()
endforeach()
string(APPEND lst "# The help texts, diskette 2\n??HELP H\n//&DISK2\n")
string(APPEND lst "MD %2\\Q\n")
file(GLOB help RELATIVE ${SYSTEM_DIR}/Q ${SYSTEM_DIR}/Q/*)
foreach(f IN LISTS help)
  file(COPY ${SYSTEM_DIR}/Q/${f} DESTINATION ${DIST_DIR}/Q)
  string(APPEND lst "COPY Q\\${f} %2\\Q\\${f}\n")
endforeach()
string(APPEND lst "#H\n# The example module in Python\n??EXAMPLES X\n")
foreach(f IN LISTS optional)
  if(EXISTS ${SYSTEM_DIR}/${f})
    file(COPY ${SYSTEM_DIR}/${f} DESTINATION ${DIST_DIR})
    string(APPEND lst "COPY ${f} %2\\${f}\n")
  endif()
endforeach()
string(APPEND lst "#X\n")
file(WRITE ${DIST_DIR}/DALMO.LST.new "${lst}")
file(COPY_FILE ${DIST_DIR}/DALMO.LST.new ${DIST_DIR}/DALMO.LST ONLY_IF_DIFFERENT)
file(REMOVE ${DIST_DIR}/DALMO.LST.new)

if(NOT EXISTS ${DIST_DIR}/DALMO.OPT)
  file(WRITE ${DIST_DIR}/DALMO.OPT "HELP EXAMPLES\n")
endif()
file(WRITE ${DIST_DIR}/DISK1.TXT "Dalmo diskette 1\n")
file(WRITE ${DIST_DIR}/DISK2.TXT "Dalmo diskette 2\n")

# The parameters with the entries that the installation fills in.
file(READ ${SYSTEM_DIR}/DALMO.APU apu)
string(APPEND apu "/\n/ Set by the installation for the directory it installs into\n"
  "edisk=C:\\DALMO\\D\\\nqpath=C:\\DALMO\\Q\\EDQ\neout=C:RESULTS\nesysd=C:  / Don't change!\n")
file(WRITE ${DIST_DIR}/DALMO.APU.new "${apu}")
file(COPY_FILE ${DIST_DIR}/DALMO.APU.new ${DIST_DIR}/DALMO.APU ONLY_IF_DIFFERENT)
file(REMOVE ${DIST_DIR}/DALMO.APU.new)
