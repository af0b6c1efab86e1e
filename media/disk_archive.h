// Disk images taken from zip archives: mounted from their extracted copy,
// and moved out beside the archive at the machine's first write, so that
// what the machine writes is kept and the archive is never changed.
#pragma once
#include <cstdint>
#include <string>

// Set for a drive whose image came from an archive and has not been written.
extern uint8_t disk_archive_pending[2];

// Mounts the extracted copy; 0, or 1 as disk_mount.
int disk_archive_mount(int drive, const char *extracted, const std::string &archive);

// Before the first write to such a drive: the image is copied to a new file
// beside the archive, which the drive then keeps, with one line on standard
// error saying where. When that fails the writes go to the extracted copy,
// which is removed at the exit, and the line says so.
void disk_archive_move_out(int drive);

// A path as the user gave it (an archive, or ARCHIVE:NAME, or a plain file)
// mounted in the drive; 0, or 1 after one line on standard error.
int disk_mount_any(int drive, const char *given);
