// tarn-vz's tape command: listing the programs on a tape (a tape byte image
// or a WAV recording) and converting between .vz snapshots, tape byte images
// (.cvz) and recordings (.wav).
#pragma once

// Lists the programs: number, type, name, addresses, size, sum right or not.
int tape_command_list(const char *path);
// Converts IN to OUT by OUT's extension. A snapshot becomes a one-program
// tape; a tape becomes a snapshot of its program `number` (from 1).
int tape_command_convert(const char *in_path, const char *out_path, int number);
