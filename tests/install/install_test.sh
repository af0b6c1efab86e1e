#!/usr/bin/env bash
# TARN installed as a user gets it: into a temporary DESTDIR, or from its
# Debian package unpacked into a temporary folder, and run from an empty
# folder with HOME and the XDG folders inside the temporary folder.
#
# usage: install_test.sh tree|desktop|package BUILD_DIR TEST_ROM
#   tree     the installed tarn finds its free ROMs, keeps its settings in
#            the user's folder, and a ROM in the working folder still wins
#   desktop  the desktop entry, file types, manual pages and completion
#   package  cpack -G DEB, unpacked with dpkg-deb -x, runs headless
set -euo pipefail

what=$1
build=$(cd "$2" && pwd)
test_rom=$3

scratch=$(mktemp -d /tmp/tarn-install-XXXXXX)
failures=0

# CMake's install always writes its list of installed files into the build
# folder: the build folder is left with the list it had before.
manifest="$build/install_manifest.txt"
if [ -f "$manifest" ]; then cp -p "$manifest" "$scratch/manifest.before"; fi
restore_manifest() {
    if [ -f "$scratch/manifest.before" ]; then
        cp -p "$scratch/manifest.before" "$manifest"
    else
        rm -f "$manifest"
    fi
}
trap 'restore_manifest; rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_eq() { # what, expected, actual
    if [ "$2" != "$3" ]; then
        fail "$1: expected [$2], got [$3]"
    fi
}

expect_contains() { # what, needle, haystack
    case "$3" in
    *"$2"*) ;;
    *) fail "$1: [$2] not in: $3" ;;
    esac
}

# Installs into $scratch/root with the prefix /usr, as a package would.
install_tree() {
    DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
        {
            cat "$scratch/install.log" >&2
            exit 1
        }
}

# Runs a program with a clean environment: HOME (and the XDG folders, when
# given as XDG_...=... words before the program) inside the scratch folder.
# usage: in_folder FOLDER HOME [VAR=VALUE...] PROGRAM ARGS...
in_folder() {
    local folder=$1 home=$2
    shift 2
    (cd "$folder" && env -i PATH=/usr/bin:/bin HOME="$home" SDL_VIDEODRIVER=no-such-driver \
        SDL_AUDIODRIVER=no-such-driver ASAN_OPTIONS=detect_leaks=0 "$@")
}

fresh_folder() {
    local folder
    folder=$(mktemp -d "$scratch/folder-XXXXXX")
    echo "$folder"
}

# The first screen line a headless run shows once TEXT appears.
# usage: boots_to TARN FOLDER HOME TEXT [VAR=VALUE...] [-- TARN_ARGUMENTS...]
boots_to() {
    local tarn=$1 folder=$2 home=$3 text=$4
    shift 4
    local variables=() arguments=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        variables+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    arguments=("$@")
    local out="$scratch/screen-$RANDOM.txt"
    local status=0
    in_folder "$folder" "$home" "${variables[@]}" "$tarn" "${arguments[@]}" --headless \
        --until-text "$text" --frames 3000 --screen-text "$out" 2>"$scratch/stderr.txt" ||
        status=$?
    if [ "$status" != 0 ]; then
        echo "status $status: $(cat "$scratch/stderr.txt")"
        return
    fi
    head -n 1 "$out" | sed 's/ *$//'
}

check_installed_runs() { # the tarn to run, its share/tarn folder
    local tarn=$1 share=$2

    # From an empty folder: the free ROM, the settings in the user's folder,
    # nothing written where it was started.
    local home="$scratch/home1" folder
    folder=$(fresh_folder)
    expect_eq "free ROM from an empty folder" "TARN FREE ROM" \
        "$(boots_to "$tarn" "$folder" "$home" READY)"
    expect_eq "settings file made in ~/.config/tarn" 1068 \
        "$(stat -c %s "$home/.config/tarn/tarn.cfg" 2>/dev/null || echo missing)"
    expect_eq "nothing written in the working folder" "" "$(ls -A "$folder")"
    local where
    where=$(in_folder "$folder" "$home" "$tarn" --where)
    expect_contains "--where: settings" "settings: $home/.config/tarn/tarn.cfg" "$where"
    expect_contains "--where: system ROM" "system ROM: $share/tarnrom.bin (the free ROM)" "$where"
    expect_contains "--where: DOS ROM" "DOS ROM: $share/tarndos.bin (the free DOS)" "$where"
    expect_eq "--where writes nothing" "" "$(ls -A "$folder")"

    # The free DOS is loaded: its disk words answer.
    folder=$(fresh_folder)
    local out="$scratch/dos.txt" status=0
    in_folder "$folder" "$home" "$tarn" --headless --type 'STATUS\n' --until-text 'NO DISK' \
        --frames 3000 --screen-text "$out" 2>/dev/null || status=$?
    expect_eq "the free DOS answers STATUS" 0 "$status"

    # XDG_CONFIG_HOME and XDG_DATA_HOME are followed; the user's own ROM in
    # the data folder wins over the free one, and the free DOS stays out.
    local config="$scratch/xdg-config" data="$scratch/xdg-data"
    mkdir -p "$data/tarn"
    cp "$test_rom" "$data/tarn/vzrom.v20"
    folder=$(fresh_folder)
    expect_eq "the user's own ROM" "TARN TEST ROM" \
        "$(boots_to "$tarn" "$folder" "$scratch/home2" "TARN TEST ROM" \
            XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$data")"
    expect_eq "settings in XDG_CONFIG_HOME" 1068 \
        "$(stat -c %s "$config/tarn/tarn.cfg" 2>/dev/null || echo missing)"
    expect_eq "no settings under HOME then" "no" \
        "$([ -e "$scratch/home2/.config" ] && echo yes || echo no)"
    where=$(in_folder "$folder" "$scratch/home2" XDG_CONFIG_HOME="$config" \
        XDG_DATA_HOME="$data" "$tarn" --where)
    expect_contains "--where: own ROM" "system ROM: $data/tarn/vzrom.v20 (your own)" "$where"
    expect_contains "--where: no free DOS with an own ROM" "DOS ROM: none" "$where"

    # A ROM in the working folder still wins, and the settings are made there.
    folder=$(fresh_folder)
    cp "$test_rom" "$folder/vzrom.v20"
    expect_eq "the working folder's ROM" "TARN TEST ROM" \
        "$(boots_to "$tarn" "$folder" "$scratch/home3" "TARN TEST ROM")"
    expect_eq "settings in the working folder" 1068 \
        "$(stat -c %s "$folder/tarn.cfg" 2>/dev/null || echo missing)"
    expect_eq "the user's folders untouched" "no" \
        "$([ -e "$scratch/home3" ] && echo yes || echo no)"
    where=$(in_folder "$folder" "$scratch/home3" "$tarn" --where)
    expect_contains "--where: working folder" "settings: $folder/tarn.cfg" "$where"

    # A double click on a BASIC program: the opener entry's command, with the
    # file in place of %f (headless here), runs it.
    folder=$(fresh_folder)
    printf '10 PRINT "DOUBLE";6*7\n' >"$scratch/clicked.bas"
    local command
    command=$(sed -n 's/^Exec=tarn //p' "$share/../applications/tarn-open.desktop")
    command=${command/\%f/$scratch/clicked.bas}
    # shellcheck disable=SC2086 # the entry's words, split as a launcher splits them
    expect_eq "a double-clicked BASIC program runs" "TARN FREE ROM" \
        "$(boots_to "$tarn" "$folder" "$home" "DOUBLE 42" -- $command)"

    local version
    version=$("$tarn" --version)
    expect_contains "--version" "tarn " "$version"
}

# Option words a --help text defines: its lines that start with two spaces
# and a dash ("  -h, --help", "  --load FILE").
help_options() {
    sed -n 's/^  \(-[a-z], \)\{0,1\}\(--\{0,1\}[a-z][a-z0-9-]*\).*/\1\2/p' | tr ',' '\n' |
        tr -d ' ' | sort -u
}

# The words a manual page defines: the dash words and lone lower-case
# command words in the tags of its .TP entries.
man_options() {
    zcat | awk '/^\.TP/ { getline; print }' | sed 's/\\-/-/g' |
        grep -oE '(^\.[A-Z]+ |[^A-Za-z0-9-])--?[a-z][a-z0-9-]*|^\.B [a-z]+$' |
        sed -E 's/^\.[A-Z]+ //; s/^[^a-z-]//' | sort -u
}

check_desktop_files() {
    local share="$scratch/root/usr/share"

    local desktop="$share/applications/tarn.desktop" opener="$share/applications/tarn-open.desktop"
    local validation
    validation=$(desktop-file-validate "$desktop" "$opener" 2>&1) ||
        fail "desktop-file-validate: $validation"
    expect_eq "desktop-file-validate is silent" "" "$validation"
    expect_eq "the menu entry starts tarn" "Exec=tarn" "$(grep '^Exec=' "$desktop")"
    expect_eq "files open with --load" "Exec=tarn --load %f --run" "$(grep '^Exec=' "$opener")"

    local mime_xml="$share/mime/packages/tarn.xml"
    xmllint --noout "$mime_xml" || fail "xmllint on $mime_xml"
    # The file types are taken by the MIME database as they stand.
    local warnings
    warnings=$(XDG_DATA_DIRS="$share" update-mime-database "$share/mime" 2>&1 >/dev/null) ||
        fail "update-mime-database"
    expect_eq "update-mime-database is silent" "" "$warnings"
    local globs
    globs=$(cat "$share/mime/globs2")
    expect_contains "*.vz glob" ":application/x-vz-snapshot:*.vz" "$globs"
    expect_contains "*.dsk glob" ":application/x-vz-disk-image:*.dsk" "$globs"
    expect_contains "*.cvz glob" ":application/x-vz-tape:*.cvz" "$globs"
    grep -qa 'application/x-vz-snapshot' "$share/mime/magic" || fail "no VZF0 magic"
    # Every type the entry opens is one the database knows, and the
    # desktop's own cache ties it to the entry.
    update-desktop-database "$share/applications" || fail "update-desktop-database"
    local types type
    types=$(sed -n 's/^MimeType=//p' "$opener" | tr ';' ' ')
    [ -n "$types" ] || fail "no MimeType in the entry"
    for type in $types; do
        [ -f "$share/mime/$type.xml" ] || fail "$type is not a known type"
        grep -q "^$type=.*tarn-open.desktop" "$share/applications/mimeinfo.cache" ||
            fail "$type does not open with tarn-open.desktop"
    done

    local icon size
    [ -f "$share/icons/hicolor/scalable/apps/tarn.svg" ] || fail "no SVG icon"
    for icon in "$share"/icons/hicolor/*x*/apps/tarn.png; do
        size=$(basename "$(dirname "$(dirname "$icon")")")
        expect_contains "PNG icon $size" "PNG image data, ${size/x/ x }," "$(file -b "$icon")"
    done
    [ -n "$(ls "$share"/icons/hicolor/*x*/apps/tarn.png 2>/dev/null)" ] || fail "no PNG icons"

    # The manual pages render without a warning and list what --help lists.
    local page rendered
    for page in tarn tarn-vz; do
        local file="$share/man/man1/$page.1.gz"
        rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$scratch/man.err") ||
            fail "man -l $page"
        expect_eq "man -l $page warnings" "" "$(cat "$scratch/man.err")"
        expect_contains "man $page names itself" "$page -" "$rendered"
        if zcat "$file" | grep -q '@[A-Z_]*@'; then fail "$page.1: a placeholder is left"; fi
    done
    local bin="$scratch/root/usr/bin"
    expect_eq "tarn.1 and tarn --help list the same options" \
        "$("$bin/tarn" --help | help_options | tr '\n' ' ')" \
        "$(man_options <"$share/man/man1/tarn.1.gz" | tr '\n' ' ')"
    local vz_help
    vz_help=$({
        "$bin/tarn-vz" --help | sed -n 's/^\(usage:\)\{0,1\} *tarn-vz \([a-z][a-z]*\).*/\2/p'
        "$bin/tarn-vz" --help | grep -oE -- '--[a-z][a-z0-9-]*'
    } | sort -u | tr '\n' ' ')
    expect_eq "tarn-vz.1 and tarn-vz --help list the same commands and options" "$vz_help" \
        "$(man_options <"$share/man/man1/tarn-vz.1.gz" | tr '\n' ' ')"

    # Completion: the options come from the installed program's --help.
    if [ -f /usr/share/bash-completion/bash_completion ]; then
        local completed
        completed=$(PATH="$bin:/usr/bin:/bin" bash -c '
            source /usr/share/bash-completion/bash_completion
            source "$1/bash-completion/completions/tarn"
            COMP_WORDS=(tarn --hea); COMP_CWORD=1; COMP_LINE="tarn --hea"; COMP_POINT=10
            _tarn tarn --hea tarn; echo "${COMPREPLY[*]}"
            COMP_WORDS=(tarn --joystick k); COMP_CWORD=2; COMP_LINE="tarn --joystick k"; COMP_POINT=17
            _tarn tarn k --joystick; echo "${COMPREPLY[*]}"
            COMP_WORDS=(tarn-vz tok); COMP_CWORD=1; COMP_LINE="tarn-vz tok"; COMP_POINT=11
            _tarn_vz tarn-vz tok tarn-vz; echo "${COMPREPLY[*]}"' _ "$share")
        expect_eq "bash completion" "--headless keys tokenize" "$(echo $completed)"
    else
        echo "bash-completion is not installed: completion not tried (run scripts/setup.sh)"
    fi

    local doc="$share/doc/tarn"
    cmp -s "$doc/README.md" "$(dirname "$0")/../../README.md" || fail "README not in $doc"
}

check_package() {
    mkdir -p "$scratch/package"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
        {
            cat "$scratch/cpack.log" >&2
            exit 1
        }
    local deb
    deb=$(ls "$scratch"/package/tarn_*.deb)
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    # dpkg-shlibdeps found the libraries the binaries link.
    expect_contains "Depends: SDL2" "libsdl2" "$depends"
    expect_contains "Depends: libpng" "libpng" "$depends"
    expect_contains "Depends: libc" "libc6" "$depends"
    dpkg-deb -x "$deb" "$scratch/unpacked"
    local listing
    listing=$(dpkg-deb -c "$deb")
    expect_contains "package holds the free ROM" "./usr/share/tarn/tarnrom.bin" "$listing"
    expect_contains "package holds the desktop entry" "./usr/share/applications/tarn.desktop" "$listing"
    expect_contains "package holds the manual page" "./usr/share/man/man1/tarn.1.gz" "$listing"
    local home="$scratch/package-home" folder
    folder=$(fresh_folder)
    expect_eq "the unpacked package's tarn boots its free ROM" "TARN FREE ROM" \
        "$(boots_to "$scratch/unpacked/usr/bin/tarn" "$folder" "$home" READY)"
    expect_eq "nothing written in the working folder" "" "$(ls -A "$folder")"
    expect_contains "the unpacked package's tarn-vz runs" "usage: tarn-vz" \
        "$("$scratch/unpacked/usr/bin/tarn-vz" --help)"
}

case "$what" in
tree)
    install_tree
    check_installed_runs "$scratch/root/usr/bin/tarn" "$scratch/root/usr/share/tarn"
    # Another prefix, without DESTDIR: the program finds its ROMs there.
    cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
        fail "install into a prefix: $(cat "$scratch/install.log")"
    expect_contains "--where under another prefix" \
        "system ROM: $scratch/prefix/share/tarn/tarnrom.bin (the free ROM)" \
        "$(in_folder "$(fresh_folder)" "$scratch/home4" "$scratch/prefix/bin/tarn" --where)"
    ;;
desktop)
    install_tree
    check_desktop_files
    ;;
package)
    check_package
    ;;
*)
    echo "usage: $0 tree|desktop|package BUILD_DIR TEST_ROM" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install $what: all checks passed"
