// Demac files as the editor's demac search finds them, for modules that
// list, show or make demacs (TUT, the command list T): a name is looked for
// in the data directory (edisk; a name with a drive as it stands, one with
// a leading '.' in the system directory), then in the parameter demacpath,
// then in the folders DM and TUT of the system directory; ".TUT" is added
// when the last name of the path has no extension.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "modules/sdk/module.h"

namespace dalmo_sdk {

// The value of a parameter in the parameter text (slot 25) as the editor
// reads it: the text after the first "name=" up to the end of its line;
// empty when there is none.
std::string parameter(const Module& m, const char* name);

// The data path composition and the default extension of the edit and
// demac files.
std::string data_path(const Module& m, const std::string& name);
std::string with_extension(std::string path, const std::string& ext);

struct DemacFile {
    std::string name;   // as TUTOR takes it: the file name without ".TUT"
    std::string path;   // DOS path
    std::string place;  // where the search found it, for people
    long long size = 0;
    std::time_t time = 0;
};

// Every *.TUT file the search reaches, each name once: a name found in an
// earlier place hides the same name in a later one, as it does for TUTOR.
// Sorted by name within each place, the places in the order of the search.
std::vector<DemacFile> demac_files(const Module& m);

// The file TUTOR name would open (a whole file: no library member), or an
// empty path when the search finds none.
std::string find_demac(const Module& m, const std::string& name);

}  // namespace dalmo_sdk
