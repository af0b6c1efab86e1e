/* The file system: directory on track 0 sectors 0-14, the allocation map
   in sector 15, files as chains of sectors of 126 data bytes and a link. */
#include <string.h>

#include "dos.h"

static uint8_t dsk_error(uint8_t e) {
    if (e == DSK_PROTECTED) return ERR_PROTECTED;
    if (e == DSK_NO_DISK) return ERR_NO_DISK;
    return ERR_DISK;
}

void fs_read(uint8_t track, uint8_t sector) {
    uint8_t e;
    W->track = track;
    W->sector = sector;
    e = dsk_read();
    if (e) dos_fail(dsk_error(e));
    W->next_track = W->buf[126];
    W->next_sector = W->buf[127];
}

void fs_write(uint8_t track, uint8_t sector) {
    uint8_t e;
    W->track = track;
    W->sector = sector;
    e = dsk_write();
    if (e) dos_fail(dsk_error(e));
}

/* The entry named W->name of the type (0: any), in W->sec, with its
   place in W->dir_sector and W->dir_slot; 0 when there is none. Used
   entries are packed, so the first never-used one ends the search. */
uint8_t *dir_find(uint8_t type) {
    uint8_t s, i, *e;
    for (s = 0; s < DIR_SECTORS; s++) {
        fs_read(0, s);
        for (i = 0, e = W->sec; i < 8; i++, e += 16) {
            if (e[0] == 0) return 0;
            if (e[0] != 1 && (!type || e[0] == type) && !memcmp(e + 2, W->name, 8)) {
                W->dir_sector = s;
                W->dir_slot = i;
                return e;
            }
        }
    }
    return 0;
}

/* The first entry never used or deleted, as dir_find gives it. */
uint8_t *dir_free(void) {
    uint8_t s, i, *e;
    for (s = 0; s < DIR_SECTORS; s++) {
        fs_read(0, s);
        for (i = 0, e = W->sec; i < 8; i++, e += 16)
            if (e[0] <= 1) {
                W->dir_sector = s;
                W->dir_slot = i;
                return e;
            }
    }
    return 0;
}

void map_load(void) {
    W->buf = W->map;
    fs_read(0, MAP_SECTOR);
    W->buf = W->sec;
}

static void map_store(void) {
    W->buf = W->map;
    fs_write(0, MAP_SECTOR);
    W->buf = W->sec;
}

static uint8_t *map_byte(uint8_t track, uint8_t sector) {
    return W->map + 2 * (track - 1) + (sector >> 3);
}

void map_set(uint8_t track, uint8_t sector, uint8_t used) {
    uint8_t bit = 1 << (sector & 7), *b = map_byte(track, sector);
    if (used)
        *b |= bit;
    else
        *b &= ~bit;
}

static uint8_t map_used(uint8_t track, uint8_t sector) {
    return *map_byte(track, sector) & (1 << (sector & 7));
}

uint16_t map_free_count(void) {
    uint16_t n = 0;
    uint8_t t, s;
    for (t = 1; t < 40; t++)
        for (s = 0; s < 16; s++)
            if (!map_used(t, s)) n++;
    return n;
}

/* The first free sector from *track, *sector on, taken; 0 when the disk
   is full. */
uint8_t map_take(uint8_t *track, uint8_t *sector) {
    uint8_t t = *track, s = *sector;
    while (t < 40) {
        if (!map_used(t, s)) {
            map_set(t, s, 1);
            *track = t;
            *sector = s;
            return 1;
        }
        if (++s == 16) {
            s = 0;
            t++;
        }
    }
    return 0;
}

/* Writes memory from start to end - 1 as a file of the type named
   W->name: the data, then the map, then the directory entry. */
void file_save(uint8_t type, uint16_t start, uint16_t end) {
    uint8_t t = 1, s = 0, nt, ns, first_t, first_s, k, *e;
    uint16_t left = end - start, n;
    W->start = start;
    W->end = end;
    if (dir_find(0)) dos_fail(ERR_EXISTS);
    if (!dir_free()) dos_fail(ERR_DISK_FULL);
    map_load();
    n = left / 126 + (left % 126 != 0);
    if (!n) n = 1;
    if (map_free_count() < n) dos_fail(ERR_DISK_FULL);
    map_take(&t, &s);
    first_t = t;
    first_s = s;
    for (;;) {
        k = left > 126 ? 126 : (uint8_t)left;
        memset(W->sec, 0, 128);
        memcpy(W->sec, (uint8_t *)start, k);
        start += k;
        left -= k;
        nt = ns = 0;
        if (left) {
            nt = t;
            ns = s;
            map_take(&nt, &ns);
        }
        W->sec[126] = nt;
        W->sec[127] = ns;
        fs_write(t, s);
        if (!left) break;
        t = nt;
        s = ns;
    }
    map_store();
    fs_read(0, W->dir_sector);
    e = W->sec + 16 * W->dir_slot;
    e[0] = type;
    e[1] = ':';
    memcpy(e + 2, W->name, 8);
    e[10] = first_t;
    e[11] = first_s;
    memcpy(e + 12, &W->start, 4);
    fs_write(0, W->dir_sector);
}

/* Reads the file of the entry (in W->sec) to W->start (BASIC programs:
   where the caller set it) for the entry's length; sets W->end to where
   it ends in memory. */
void file_load(uint8_t *entry) {
    uint8_t t = entry[10], s = entry[11], k;
    uint16_t n;
    uint16_t left = RD16(entry + 14) - RD16(entry + 12), at = W->start;
    for (n = 0; n < 39 * 16 && left; n++) {
        fs_read(t, s);
        k = left > 126 ? 126 : (uint8_t)left;
        memcpy((uint8_t *)at, W->sec, k);
        at += k;
        left -= k;
        t = W->next_track;
        s = W->next_sector;
        if (!t) break;
    }
    W->end = at;
    if (left) dos_fail(ERR_DISK);
}

/* Deletes the file named W->name: its sectors are freed, its entry
   marked 0x01. */
void file_erase(void) {
    uint8_t *e = dir_find(0), t, s;
    uint16_t n;
    if (!e) dos_fail(ERR_NOT_FOUND);
    e[0] = 1;
    t = e[10];
    s = e[11];
    fs_write(0, W->dir_sector);
    map_load();
    for (n = 0; n < 39 * 16 && t && t < 40; n++) {
        map_set(t, s, 0);
        fs_read(t, s);
        t = W->next_track;
        s = W->next_sector;
    }
    map_store();
}
