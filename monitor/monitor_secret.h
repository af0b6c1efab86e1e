// The monitor port's secret: made at random when the port opens, written to
// a file only the user can read, and asked of every client as its first
// line, so that only someone who can read the user's files drives the
// monitor (not another account, nor a web page posting to the port).
#pragma once
#include <string>

// Lower-case hexadecimal digits: 256 random bits.
constexpr size_t MONITOR_SECRET_LENGTH = 64;

// Where the secret goes when no file is named: "tarn-monitor-PORT.secret" in
// $XDG_RUNTIME_DIR, else in $HOME; "" when neither is set.
std::string monitor_secret_default_path(int port);

// Makes a new secret and writes it, with a newline, to `path` (replacing a
// regular file there; never through a symbolic link), readable by the user
// only. False with a reason.
bool monitor_secret_make(const std::string &path, std::string *error);

// Whether a character can be part of a secret.
bool monitor_secret_char(char c);

// Whether a line is the secret; takes the same time for any line of the
// secret's length.
bool monitor_secret_matches(const std::string &line);

// At the way out: removes the file, when it is still the one written.
void monitor_secret_remove();
