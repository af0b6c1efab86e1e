// tarn-vz's commands on VZ disk images: dir, get, put and format.
#pragma once

// Each prints its messages ("tarn-vz: FILE: reason") and returns the exit
// status: 0, or 1 when it failed (a disk image is then left as it was).
// put and format refuse an image a running TARN has mounted.
int disk_command_dir(const char *image_path);
// An existing regular file at out_path is replaced only with `force`.
int disk_command_get(const char *image_path, const char *name, const char *out_path, bool force);
int disk_command_put(const char *image_path, const char *file_path, const char *name, bool data);
int disk_command_format(const char *image_path, bool force);
