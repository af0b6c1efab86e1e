// Placeholder entry point until the frame loop is written.
#include "config/config.h"
#include "machine/reset.h"
#include "shell/host.h"

int main(int, char **) {
    host_audio_open();
    host_video_open();
    config_load();
    machine_reset();
    host_shutdown();
    return 0;
}
