// Links the ROM's object files into the 16 KB image. The published entry
// points sit at fixed addresses, so the C code has to go into the gaps
// between them: a first link measures every code area, the areas are
// then placed largest first into the smallest gap that holds them, and a
// second link puts them there. The result is checked for bytes written
// twice or outside the ROM before it is written out.
//
// The variables are placed the same way, each file's own area ("_D_"
// followed by its name) into the RAM between the machine's fixed
// variables: software for the machine writes hooks of its own into
// 0x79AC, 0x79B2, 0x79C1 and 0x79C4, so no variable of ours may sit there.
// They end below the DOS link words at 0x79E2.
//
// usage: tarn_rom_pack [--dos] SDCC OUT_DIR OUT_BIN OBJECT...
// --dos packs the 8 KB DOS ROM for 0x4000-0x5FFF instead, whose C keeps
// no variables of its own (its state is in the work area it reaches
// through a pointer).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The image's place; the system ROM's by default.
int rom_base = 0;
int rom_size = 16384;
const char *data_loc = "0x7923";
const char *trial_code_loc = "0x4000";
// [start, end) of the RAM the system ROM's variables may use; the last
// ends below the DOS link words (0x79E2-0x79E7).
// Programs also write 0x798B-0x7998 (an extension's vectors) and
// 0x79DF/0x79E0, so those stay free of ours too; the bytes between the
// input line and BASIC's FOR and GOSUB records (0x7A29-0x7A3F) make up for
// them.
constexpr int RAM_GAPS[][2] = {{0x7923, 0x798B}, {0x7999, 0x79AC}, {0x79AF, 0x79B2},
                               {0x79B5, 0x79C1}, {0x79C7, 0x79DF}, {0x79E1, 0x79E2},
                               {0x7A29, 0x7A40}};

struct Area {
    std::string name;
    int size = 0;
    int address = -1;
};

struct Gap {
    int start, end; // [start, end)
};

bool run(const std::string &cmd) {
    return std::system(cmd.c_str()) == 0;
}

std::string link_command(const std::string &sdcc, const std::string &ihx,
                         const std::vector<std::string> &objs, const std::vector<Area> &placed) {
    std::ostringstream c;
    c << sdcc << " -mz80 --no-std-crt0 --code-loc " << trial_code_loc << " --data-loc " << data_loc;
    for (const Area &a : placed) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " -Wl-b%s=0x%04X", a.name.c_str(), a.address);
        c << buf;
    }
    c << " -o " << ihx;
    for (const std::string &o : objs) c << " " << o;
    return c.str();
}

// Code areas and their sizes from the linker's map file.
std::vector<Area> read_areas(const std::string &map) {
    std::vector<Area> areas;
    std::ifstream in(map);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name, addr, size, eq;
        if (!(s >> name >> addr >> size >> eq) || eq != "=" || name.empty() || name[0] != '_')
            continue;
        if (line.find("(REL") == std::string::npos) continue;
        Area a;
        a.name = name;
        a.size = static_cast<int>(std::strtol(size.c_str(), nullptr, 16));
        areas.push_back(a);
    }
    return areas;
}

// Reads an Intel hex file into mem; marks used bytes; false on a byte
// written twice, outside the ROM or a bad record.
bool read_ihx(const std::string &path, std::vector<int> &mem, bool rom_only, std::string &error) {
    std::ifstream in(path);
    std::string line;
    mem.assign(65536, -1);
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto byte = [&](size_t i) {
            return static_cast<int>(std::strtol(line.substr(1 + 2 * i, 2).c_str(), nullptr, 16));
        };
        int n = byte(0), addr = byte(1) << 8 | byte(2), type = byte(3);
        if (type != 0) continue;
        if (line.size() < static_cast<size_t>(11 + 2 * n)) {
            error = "short record";
            return false;
        }
        for (int i = 0; i < n; i++) {
            int a = addr + i;
            if (a > 0xFFFF || (rom_only && (a < rom_base || a >= rom_base + rom_size))) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "byte outside the ROM at 0x%04X", a);
                error = buf;
                return false;
            }
            if (mem[a] >= 0) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "two areas overlap at 0x%04X", a);
                error = buf;
                return false;
            }
            mem[a] = byte(4 + i);
        }
    }
    return true;
}

// Places areas[i..] each into the smallest gap that holds it, without
// going back; the gaps change only when all fit.
bool pack_best_fit(std::vector<Area> &areas, size_t i, std::vector<Gap> &gaps) {
    std::vector<Gap> left = gaps;
    std::vector<int> at;
    for (size_t j = i; j < areas.size(); j++) {
        Gap *best = nullptr;
        for (Gap &g : left)
            if (g.end - g.start >= areas[j].size &&
                (!best || g.end - g.start < best->end - best->start))
                best = &g;
        if (!best) return false;
        at.push_back(best->start);
        best->start += areas[j].size;
    }
    for (size_t j = i; j < areas.size(); j++) areas[j].address = at[j - i];
    gaps = left;
    return true;
}

// Places areas[i..depth) into the gaps, largest first, trying every gap
// that holds each one (gaps of the same free size count once), and the
// rest the quick way, until all fit.
bool pack_to(std::vector<Area> &areas, size_t i, size_t depth, std::vector<Gap> &gaps,
             long *budget) {
    if (i == depth) return pack_best_fit(areas, i, gaps);
    if (--*budget < 0) return false;
    std::vector<int> tried;
    // smallest gap first: keeps the large gaps for the large areas
    std::vector<size_t> order(gaps.size());
    for (size_t k = 0; k < gaps.size(); k++) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return gaps[x].end - gaps[x].start < gaps[y].end - gaps[y].start ||
               (gaps[x].end - gaps[x].start == gaps[y].end - gaps[y].start &&
                gaps[x].start < gaps[y].start);
    });
    for (size_t k : order) {
        Gap &g = gaps[k];
        int room = g.end - g.start;
        if (room < areas[i].size || std::find(tried.begin(), tried.end(), room) != tried.end())
            continue;
        tried.push_back(room);
        areas[i].address = g.start;
        g.start += areas[i].size;
        if (pack_to(areas, i + 1, depth, gaps, budget)) return true;
        g.start -= areas[i].size;
    }
    return false;
}

// Tries every placement of ever more of the largest areas: the many small
// ones fill the last gaps in too many orders to try them all.
bool pack(std::vector<Area> &areas, size_t i, std::vector<Gap> &gaps) {
    long budget = 2000000;
    for (size_t depth = i; depth <= areas.size() && budget > 0; depth++)
        if (pack_to(areas, i, depth, gaps, &budget)) return true;
    return false;
}

} // namespace

int main(int argc, char **argv) {
    bool dos = argc > 1 && std::string(argv[1]) == "--dos";
    if (dos) {
        argv++;
        argc--;
        rom_base = 0x4000;
        rom_size = 8192;
        data_loc = "0xA000";
        trial_code_loc = "0x8000";
    }
    if (argc < 5) {
        std::cerr << "usage: tarn_rom_pack [--dos] SDCC OUT_DIR OUT_BIN OBJECT...\n";
        return 2;
    }
    std::string sdcc = argv[1], dir = argv[2], out = argv[3];
    std::vector<std::string> objs(argv + 4, argv + argc);
    std::remove(out.c_str()); // no stale image when this run fails

    // First link: sizes, and the fixed bytes below 0x4000.
    std::string trial = dir + "/trial.ihx";
    if (!run(link_command(sdcc, trial, objs, {}))) return 1;
    std::vector<Area> areas = read_areas(dir + "/trial.map");
    std::vector<int> mem;
    std::string error;
    if (!read_ihx(trial, mem, false, error)) {
        std::cerr << "rom_pack: " << error << "\n";
        return 1;
    }
    std::vector<Gap> gaps;
    const int rom_end = rom_base + rom_size;
    for (int a = rom_base; a < rom_end;) {
        if (mem[a] >= 0) {
            a++;
            continue;
        }
        int b = a;
        while (b < rom_end && mem[b] < 0) b++;
        gaps.push_back({a, b});
        a = b;
    }

    std::vector<Area> todo, vars;
    for (const Area &a : areas) {
        if (a.size == 0) continue;
        if (a.name == "_DATA") {
            std::cerr << "rom_pack: " << a.size << " bytes of variables in _DATA: "
                      << (dos ? "the DOS keeps none" : "give each file an area of its own") << "\n";
            return 1;
        }
        if (dos && a.name.rfind("_D_", 0) == 0) {
            std::cerr << "rom_pack: " << a.size << " bytes of variables in " << a.name
                      << ": the DOS keeps none\n";
            return 1;
        }
        (a.name.rfind("_D_", 0) == 0 ? vars : todo).push_back(a);
    }
    auto largest_first = [](const Area &x, const Area &y) {
        return x.size > y.size || (x.size == y.size && x.name < y.name);
    };
    std::sort(todo.begin(), todo.end(), largest_first);
    std::sort(vars.begin(), vars.end(), largest_first);
    std::vector<Gap> ram;
    for (const auto &g : RAM_GAPS) ram.push_back({g[0], g[1]});
    if (!pack(vars, 0, ram)) {
        std::cerr << "rom_pack: the variables do not fit into the RAM left to them\n";
        for (const Area &a : vars) std::cerr << "  " << a.name << " " << a.size << "\n";
        return 1;
    }
    if (!pack(todo, 0, gaps)) {
        int free_bytes = 0;
        for (const Gap &g : gaps) free_bytes += g.end - g.start;
        std::cerr << "rom_pack: the code areas do not fit into the " << free_bytes
                  << " free bytes (" << gaps.size() << " gaps)\n";
        for (const Area &a : todo) std::cerr << "  " << a.name << " " << a.size << "\n";
        std::cerr << "  free gaps:";
        for (const Gap &g : gaps) std::cerr << " " << (g.end - g.start);
        std::cerr << "\n";
        return 1;
    }
    std::vector<Area> placed = todo;
    placed.insert(placed.end(), vars.begin(), vars.end());

    std::string final_ihx = dir + "/tarnrom.ihx";
    if (!run(link_command(sdcc, final_ihx, objs, placed))) return 1;
    if (!read_ihx(final_ihx, mem, true, error)) {
        std::cerr << "rom_pack: " << error << "\n";
        return 1;
    }
    int used = 0;
    std::vector<unsigned char> image(rom_size, 0xFF);
    for (int a = rom_base; a < rom_end; a++)
        if (mem[a] >= 0) {
            image[a - rom_base] = static_cast<unsigned char>(mem[a]);
            used++;
        }
    std::ofstream bin(out, std::ios::binary);
    bin.write(reinterpret_cast<const char *>(image.data()), rom_size);
    if (!bin) {
        std::cerr << "rom_pack: cannot write " << out << "\n";
        return 1;
    }
    std::cout << "rom_pack: " << used << " of " << rom_size << " bytes used\n";
    return 0;
}
