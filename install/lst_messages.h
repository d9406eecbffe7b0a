// The texts of the installer, in code page 437: one table for each build.
// Texts that the two builds share stand in both tables alike.
#pragma once

namespace install {

struct Messages {
    const char* installing;          // "\n\nInstalling Dalmo...\n"
    const char* backup_q1;           // first line of the backup question (%s: drive)
    const char* backup_q2;           // its second line (the English %s: drive)
    const char* have_backup1;
    const char* have_backup2;        // %s: drive
    const char* have_backup3;
    const char* press_any_key;
    const char* make_backup1;
    const char* restart_after;
    const char* check_disk1;         // %s: drive
    const char* check_disk2;
    const char* check_disk3;         // %s: drive
    const char* checked_q;           // %s: drive
    const char* please_check;        // %s: drive
    const char* move_all1;
    const char* move_all2;           // %s: directory, %s: drive
    const char* is_ok_q;
    const char* interrupted;
    const char* stars_not_moved;     // the line of stars around "Not all files are moved!"
    const char* not_moved;
    const char* path_form;
    const char* opt_missing;
    const char* error_report;        // %s: the text
    const char* copied_now;
    const char* to_directory;        // %s: directory
    const char* list_missing;        // %s: the list path
    const char* if_interrupt;
    const char* no_space;            // %s: drive
    const char* insert_disk;         // %s: diskette name
    const char* not_the_disk;        // %s: diskette name
    const char* bat_rem;
    const char* lst_missing;
    // Texts of this platform, in the same manner.
    const char* not_a_list;          // %s: the list path
    const char* bad_section;         // %s: list, %d: line number
    const char* empty_list;          // %s: the list path
    const char* same_drive;          // %s: drive
    const char* not_a_directory;     // %s: the installation directory
    const char* params_failed;       // %s: the parameter file
    const char* no_drive;            // %s: the drive of the installation directory
};

extern const Messages kEnglish;
extern const Messages kFinnish;

}  // namespace install
