/* The free DOS ROM: its work area and what its C and assembly share. */
#ifndef TARN_DOS_H
#define TARN_DOS_H
#include <stdint.h>

#define RAM8(a) (*(uint8_t *)(a))
#define RAMW(a) (*(uint16_t *)(a))
#define RD16(p) (*(uint16_t *)(p))

/* BASIC's variables and the DOS link (rom/README.md). */
#define V_PROG_START 0x78A4
#define V_PROG_END 0x78F9
#define V_STR_START 0x78A0
#define V_MEM_TOP 0x78B1
#define V_DOS_SERV 0x79E4
#define V_DOS_WORK 0x79E6
#define V_INPUT_BUF 0x79E9

/* Tokens the DOS meets in statements. */
#define T_RUN 0x8E
#define T_OPEN 0xA2
#define T_CLOSE 0xA6
#define T_LOAD 0xA7
#define T_SAVE 0xAD
#define T_DEF 0xB0
#define T_EQ 0xD5

/* The sector driver's results (0 success). */
#define DSK_NO_DISK 1
#define DSK_NOT_FOUND 2
#define DSK_CHECKSUM 3
#define DSK_PROTECTED 4

/* An open data file. */
struct DosFile {
    uint8_t mode; /* 0 closed, 1 reading, 2 writing */
    uint8_t name[8];
    uint8_t track, sector; /* of the sector in data */
    uint8_t pos;           /* next byte in data, 0-126 */
    uint8_t data[128];
};

/* The work area below the top of memory; IY points at it for the jump
   table's entries, and programs use the offsets marked. */
struct DosWork {
    uint8_t phase;       /* 0: the stepper phase last set, 0-3 */
    uint8_t head[2];     /* 1, 2: the track under each head, 0xFF unknown */
    uint8_t drive;       /* 3: 0 or 1 */
    uint8_t spare4;      /* 4 */
    uint8_t sum[2];      /* 5, 6: the checksum of a sector being written */
    uint8_t slot;        /* 7: the sector being formatted */
    uint8_t spare8;      /* 8 */
    uint8_t type;        /* 9: file type for a search */
    uint8_t spare10;     /* 10 */
    uint8_t latch;       /* 11: the drive's select bit, 0x10 or 0x80 */
    uint8_t spare12[5];  /* 12-16 */
    uint8_t sector;      /* 17: sector to read or write */
    uint8_t track;       /* 18: its track */
    uint8_t spare19[2];  /* 19, 20 */
    uint8_t next_sector; /* 21: the link of the sector read */
    uint8_t next_track;  /* 22 */
    uint8_t name[8];     /* 23-30: the file name of a statement */
    uint8_t dir_sector;  /* 31, 32: where its directory entry is */
    uint8_t dir_slot;
    uint16_t start, end; /* 33-36 */
    uint8_t **tpp;       /* 37, 38: BASIC's text pointer */
    uint8_t spare39[10]; /* 39-48 */
    uint8_t *buf;        /* 49, 50: the sector buffer's address */
    uint8_t sec[128];    /* 51: the sector buffer */
    uint8_t map[128];    /* 179: the allocation map */
    struct DosFile file[2];
};

#define W ((struct DosWork *)RAMW(V_DOS_WORK))

/* dos_head.s */
uint8_t dsk_read(void);   /* W->track, W->sector into W->buf */
uint8_t dsk_write(void);  /* W->buf to W->track, W->sector */
uint8_t dsk_format(void); /* W->track */
void dsk_off(void);
void dos_putc(uint8_t c);
uint8_t dos_key(void);
void dos_call(uint16_t address);

/* dos_fs.c */
#define DIR_SECTORS 15
#define MAP_SECTOR 15
void fs_read(uint8_t track, uint8_t sector);
void fs_write(uint8_t track, uint8_t sector);
uint8_t *dir_find(uint8_t type);
uint8_t *dir_free(void);
void map_load(void);
uint16_t map_free_count(void);
uint8_t map_take(uint8_t *track, uint8_t *sector);
void map_set(uint8_t track, uint8_t sector, uint8_t used);
void file_save(uint8_t type, uint16_t start, uint16_t end);
void file_load(uint8_t *entry);
void file_erase(void);

/* dos_words.c */
void dos_fail(uint8_t err);

/* Errors (ERR numbers; the messages are in dos_words.c). */
#define ERR_NOT_FOUND 51
#define ERR_DISK_FULL 52
#define ERR_EXISTS 53
#define ERR_PROTECTED 54
#define ERR_DISK 55
#define ERR_NO_DISK 56
#define ERR_BAD_NAME 57
#define ERR_NOT_OPEN 58

#endif
