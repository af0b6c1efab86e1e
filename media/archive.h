// Zip archives as downloads come: a file taken from one is extracted into a
// private temporary folder and loaded from there. The archive is only read.
#pragma once
#include <string>
#include <vector>

// Zip archives have at most this many entries, and a loadable file in one at
// most this many bytes; anything larger is refused before it is inflated.
constexpr size_t ARCHIVE_ENTRIES_MAX = 4096; // collections of VZ software hold far fewer
constexpr size_t ARCHIVE_FILE_MAX = 64 * 1024 * 1024;

// True when the path (without any ":NAME") names a regular file whose first
// bytes are a zip archive's. Pipes and devices are never read here.
bool archive_is_zip(const char *path);

// The loadable files of an archive (.vz .cvz .wav .dsk .bas .txt, any case),
// in name order; folders and names that climb out ("../") are left out.
// False, with why, when the archive cannot be read.
bool archive_list(const char *archive, std::vector<std::string> &names, std::string &why);

// What `given` leads to: the path itself when it is no archive, else the file
// of "ARCHIVE.zip" (its one loadable file, or the first in name order with
// the others named on standard error) or of "ARCHIVE.zip:NAME", extracted.
// False after one line on standard error. `archive` is set to the archive's
// path for a file taken from one, else emptied.
bool archive_resolve(const char *given, std::string &path, std::string &archive);

// The file beside the archive that a disk image taken from it is written
// to: ARCHIVE-NAME.dsk, or the next free ARCHIVE-NAME-1.dsk, ... False when
// none is free.
bool archive_beside_name(const std::string &archive, const std::string &member_path,
                         std::string &beside);
