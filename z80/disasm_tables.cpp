// Mnemonic tables of the disassembler, laid out like the cycle tables in
// z80/cpu_tables.cpp: eight opcodes a line, the line's first opcode on the
// right, so that they can be checked against a Z80 opcode chart by eye.
//
// Operands the instruction reads from its bytes are written in lower case,
// in the order their bytes follow the opcode:
//   n   an 8-bit value            nn  a 16-bit value (shown as a label when one is known)
//   e   a relative jump target    +d  the signed displacement of (IX+d)
#include "z80/disasm_tables.h"

// clang-format off
const std::array<const char *, 256> disasm_base = {{
    "NOP",        "LD BC,nn",   "LD (BC),A",  "INC BC",     "INC B",      "DEC B",      "LD B,n",     "RLCA",       // 00
    "EX AF,AF'",  "ADD HL,BC",  "LD A,(BC)",  "DEC BC",     "INC C",      "DEC C",      "LD C,n",     "RRCA",       // 08
    "DJNZ e",     "LD DE,nn",   "LD (DE),A",  "INC DE",     "INC D",      "DEC D",      "LD D,n",     "RLA",        // 10
    "JR e",       "ADD HL,DE",  "LD A,(DE)",  "DEC DE",     "INC E",      "DEC E",      "LD E,n",     "RRA",        // 18
    "JR NZ,e",    "LD HL,nn",   "LD (nn),HL", "INC HL",     "INC H",      "DEC H",      "LD H,n",     "DAA",        // 20
    "JR Z,e",     "ADD HL,HL",  "LD HL,(nn)", "DEC HL",     "INC L",      "DEC L",      "LD L,n",     "CPL",        // 28
    "JR NC,e",    "LD SP,nn",   "LD (nn),A",  "INC SP",     "INC (HL)",   "DEC (HL)",   "LD (HL),n",  "SCF",        // 30
    "JR C,e",     "ADD HL,SP",  "LD A,(nn)",  "DEC SP",     "INC A",      "DEC A",      "LD A,n",     "CCF",        // 38
    "LD B,B",     "LD B,C",     "LD B,D",     "LD B,E",     "LD B,H",     "LD B,L",     "LD B,(HL)",  "LD B,A",     // 40
    "LD C,B",     "LD C,C",     "LD C,D",     "LD C,E",     "LD C,H",     "LD C,L",     "LD C,(HL)",  "LD C,A",     // 48
    "LD D,B",     "LD D,C",     "LD D,D",     "LD D,E",     "LD D,H",     "LD D,L",     "LD D,(HL)",  "LD D,A",     // 50
    "LD E,B",     "LD E,C",     "LD E,D",     "LD E,E",     "LD E,H",     "LD E,L",     "LD E,(HL)",  "LD E,A",     // 58
    "LD H,B",     "LD H,C",     "LD H,D",     "LD H,E",     "LD H,H",     "LD H,L",     "LD H,(HL)",  "LD H,A",     // 60
    "LD L,B",     "LD L,C",     "LD L,D",     "LD L,E",     "LD L,H",     "LD L,L",     "LD L,(HL)",  "LD L,A",     // 68
    "LD (HL),B",  "LD (HL),C",  "LD (HL),D",  "LD (HL),E",  "LD (HL),H",  "LD (HL),L",  "HALT",       "LD (HL),A",  // 70
    "LD A,B",     "LD A,C",     "LD A,D",     "LD A,E",     "LD A,H",     "LD A,L",     "LD A,(HL)",  "LD A,A",     // 78
    "ADD A,B",    "ADD A,C",    "ADD A,D",    "ADD A,E",    "ADD A,H",    "ADD A,L",    "ADD A,(HL)", "ADD A,A",    // 80
    "ADC A,B",    "ADC A,C",    "ADC A,D",    "ADC A,E",    "ADC A,H",    "ADC A,L",    "ADC A,(HL)", "ADC A,A",    // 88
    "SUB B",      "SUB C",      "SUB D",      "SUB E",      "SUB H",      "SUB L",      "SUB (HL)",   "SUB A",      // 90
    "SBC A,B",    "SBC A,C",    "SBC A,D",    "SBC A,E",    "SBC A,H",    "SBC A,L",    "SBC A,(HL)", "SBC A,A",    // 98
    "AND B",      "AND C",      "AND D",      "AND E",      "AND H",      "AND L",      "AND (HL)",   "AND A",      // A0
    "XOR B",      "XOR C",      "XOR D",      "XOR E",      "XOR H",      "XOR L",      "XOR (HL)",   "XOR A",      // A8
    "OR B",       "OR C",       "OR D",       "OR E",       "OR H",       "OR L",       "OR (HL)",    "OR A",       // B0
    "CP B",       "CP C",       "CP D",       "CP E",       "CP H",       "CP L",       "CP (HL)",    "CP A",       // B8
    "RET NZ",     "POP BC",     "JP NZ,nn",   "JP nn",      "CALL NZ,nn", "PUSH BC",    "ADD A,n",    "RST $00",    // C0
    "RET Z",      "RET",        "JP Z,nn",    nullptr,      "CALL Z,nn",  "CALL nn",    "ADC A,n",    "RST $08",    // C8
    "RET NC",     "POP DE",     "JP NC,nn",   "OUT (n),A",  "CALL NC,nn", "PUSH DE",    "SUB n",      "RST $10",    // D0
    "RET C",      "EXX",        "JP C,nn",    "IN A,(n)",   "CALL C,nn",  nullptr,      "SBC A,n",    "RST $18",    // D8
    "RET PO",     "POP HL",     "JP PO,nn",   "EX (SP),HL", "CALL PO,nn", "PUSH HL",    "AND n",      "RST $20",    // E0
    "RET PE",     "JP (HL)",    "JP PE,nn",   "EX DE,HL",   "CALL PE,nn", nullptr,      "XOR n",      "RST $28",    // E8
    "RET P",      "POP AF",     "JP P,nn",    "DI",         "CALL P,nn",  "PUSH AF",    "OR n",       "RST $30",    // F0
    "RET M",      "LD SP,HL",   "JP M,nn",    "EI",         "CALL M,nn",  nullptr,      "CP n",       "RST $38",    // F8
}};

// Rows 00-3F are the rotates and shifts (30-37: the undocumented SLL).
const std::array<const char *, 256> disasm_cb = {{
    "RLC B",      "RLC C",      "RLC D",      "RLC E",      "RLC H",      "RLC L",      "RLC (HL)",   "RLC A",      // 00
    "RRC B",      "RRC C",      "RRC D",      "RRC E",      "RRC H",      "RRC L",      "RRC (HL)",   "RRC A",      // 08
    "RL B",       "RL C",       "RL D",       "RL E",       "RL H",       "RL L",       "RL (HL)",    "RL A",       // 10
    "RR B",       "RR C",       "RR D",       "RR E",       "RR H",       "RR L",       "RR (HL)",    "RR A",       // 18
    "SLA B",      "SLA C",      "SLA D",      "SLA E",      "SLA H",      "SLA L",      "SLA (HL)",   "SLA A",      // 20
    "SRA B",      "SRA C",      "SRA D",      "SRA E",      "SRA H",      "SRA L",      "SRA (HL)",   "SRA A",      // 28
    "SLL B",      "SLL C",      "SLL D",      "SLL E",      "SLL H",      "SLL L",      "SLL (HL)",   "SLL A",      // 30
    "SRL B",      "SRL C",      "SRL D",      "SRL E",      "SRL H",      "SRL L",      "SRL (HL)",   "SRL A",      // 38
    "BIT 0,B",    "BIT 0,C",    "BIT 0,D",    "BIT 0,E",    "BIT 0,H",    "BIT 0,L",    "BIT 0,(HL)", "BIT 0,A",    // 40
    "BIT 1,B",    "BIT 1,C",    "BIT 1,D",    "BIT 1,E",    "BIT 1,H",    "BIT 1,L",    "BIT 1,(HL)", "BIT 1,A",    // 48
    "BIT 2,B",    "BIT 2,C",    "BIT 2,D",    "BIT 2,E",    "BIT 2,H",    "BIT 2,L",    "BIT 2,(HL)", "BIT 2,A",    // 50
    "BIT 3,B",    "BIT 3,C",    "BIT 3,D",    "BIT 3,E",    "BIT 3,H",    "BIT 3,L",    "BIT 3,(HL)", "BIT 3,A",    // 58
    "BIT 4,B",    "BIT 4,C",    "BIT 4,D",    "BIT 4,E",    "BIT 4,H",    "BIT 4,L",    "BIT 4,(HL)", "BIT 4,A",    // 60
    "BIT 5,B",    "BIT 5,C",    "BIT 5,D",    "BIT 5,E",    "BIT 5,H",    "BIT 5,L",    "BIT 5,(HL)", "BIT 5,A",    // 68
    "BIT 6,B",    "BIT 6,C",    "BIT 6,D",    "BIT 6,E",    "BIT 6,H",    "BIT 6,L",    "BIT 6,(HL)", "BIT 6,A",    // 70
    "BIT 7,B",    "BIT 7,C",    "BIT 7,D",    "BIT 7,E",    "BIT 7,H",    "BIT 7,L",    "BIT 7,(HL)", "BIT 7,A",    // 78
    "RES 0,B",    "RES 0,C",    "RES 0,D",    "RES 0,E",    "RES 0,H",    "RES 0,L",    "RES 0,(HL)", "RES 0,A",    // 80
    "RES 1,B",    "RES 1,C",    "RES 1,D",    "RES 1,E",    "RES 1,H",    "RES 1,L",    "RES 1,(HL)", "RES 1,A",    // 88
    "RES 2,B",    "RES 2,C",    "RES 2,D",    "RES 2,E",    "RES 2,H",    "RES 2,L",    "RES 2,(HL)", "RES 2,A",    // 90
    "RES 3,B",    "RES 3,C",    "RES 3,D",    "RES 3,E",    "RES 3,H",    "RES 3,L",    "RES 3,(HL)", "RES 3,A",    // 98
    "RES 4,B",    "RES 4,C",    "RES 4,D",    "RES 4,E",    "RES 4,H",    "RES 4,L",    "RES 4,(HL)", "RES 4,A",    // A0
    "RES 5,B",    "RES 5,C",    "RES 5,D",    "RES 5,E",    "RES 5,H",    "RES 5,L",    "RES 5,(HL)", "RES 5,A",    // A8
    "RES 6,B",    "RES 6,C",    "RES 6,D",    "RES 6,E",    "RES 6,H",    "RES 6,L",    "RES 6,(HL)", "RES 6,A",    // B0
    "RES 7,B",    "RES 7,C",    "RES 7,D",    "RES 7,E",    "RES 7,H",    "RES 7,L",    "RES 7,(HL)", "RES 7,A",    // B8
    "SET 0,B",    "SET 0,C",    "SET 0,D",    "SET 0,E",    "SET 0,H",    "SET 0,L",    "SET 0,(HL)", "SET 0,A",    // C0
    "SET 1,B",    "SET 1,C",    "SET 1,D",    "SET 1,E",    "SET 1,H",    "SET 1,L",    "SET 1,(HL)", "SET 1,A",    // C8
    "SET 2,B",    "SET 2,C",    "SET 2,D",    "SET 2,E",    "SET 2,H",    "SET 2,L",    "SET 2,(HL)", "SET 2,A",    // D0
    "SET 3,B",    "SET 3,C",    "SET 3,D",    "SET 3,E",    "SET 3,H",    "SET 3,L",    "SET 3,(HL)", "SET 3,A",    // D8
    "SET 4,B",    "SET 4,C",    "SET 4,D",    "SET 4,E",    "SET 4,H",    "SET 4,L",    "SET 4,(HL)", "SET 4,A",    // E0
    "SET 5,B",    "SET 5,C",    "SET 5,D",    "SET 5,E",    "SET 5,H",    "SET 5,L",    "SET 5,(HL)", "SET 5,A",    // E8
    "SET 6,B",    "SET 6,C",    "SET 6,D",    "SET 6,E",    "SET 6,H",    "SET 6,L",    "SET 6,(HL)", "SET 6,A",    // F0
    "SET 7,B",    "SET 7,C",    "SET 7,D",    "SET 7,E",    "SET 7,H",    "SET 7,L",    "SET 7,(HL)", "SET 7,A",    // F8
}};

// ED 40-BF; every other ED opcode is undefined. Undocumented: IN F,(C) (70),
// OUT (C),0 (71), and the duplicates of NEG, RETN, IM and of LD (nn),HL /
// LD HL,(nn) (63, 6B). nullptr: undefined, shown as data bytes.
const std::array<const char *, 128> disasm_ed = {{
    "IN B,(C)",   "OUT (C),B",  "SBC HL,BC",  "LD (nn),BC", "NEG",        "RETN",       "IM 0",       "LD I,A",     // 40
    "IN C,(C)",   "OUT (C),C",  "ADC HL,BC",  "LD BC,(nn)", "NEG",        "RETI",       "IM 0",       "LD R,A",     // 48
    "IN D,(C)",   "OUT (C),D",  "SBC HL,DE",  "LD (nn),DE", "NEG",        "RETN",       "IM 1",       "LD A,I",     // 50
    "IN E,(C)",   "OUT (C),E",  "ADC HL,DE",  "LD DE,(nn)", "NEG",        "RETN",       "IM 2",       "LD A,R",     // 58
    "IN H,(C)",   "OUT (C),H",  "SBC HL,HL",  "LD (nn),HL", "NEG",        "RETN",       "IM 0",       "RRD",        // 60
    "IN L,(C)",   "OUT (C),L",  "ADC HL,HL",  "LD HL,(nn)", "NEG",        "RETN",       "IM 0",       "RLD",        // 68
    "IN F,(C)",   "OUT (C),0",  "SBC HL,SP",  "LD (nn),SP", "NEG",        "RETN",       "IM 1",       nullptr,      // 70
    "IN A,(C)",   "OUT (C),A",  "ADC HL,SP",  "LD SP,(nn)", "NEG",        "RETN",       "IM 2",       nullptr,      // 78
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 80
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 88
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 90
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 98
    "LDI",        "CPI",        "INI",        "OUTI",       nullptr,      nullptr,      nullptr,      nullptr,      // A0
    "LDD",        "CPD",        "IND",        "OUTD",       nullptr,      nullptr,      nullptr,      nullptr,      // A8
    "LDIR",       "CPIR",       "INIR",       "OTIR",       nullptr,      nullptr,      nullptr,      nullptr,      // B0
    "LDDR",       "CPDR",       "INDR",       "OTDR",       nullptr,      nullptr,      nullptr,      nullptr,      // B8
}};

// The opcodes a DD prefix changes, written for IX (FD: IY). IXH and IXL are
// the undocumented halves. nullptr: the prefix changes nothing and the
// opcode runs as in disasm_base.
const std::array<const char *, 256> disasm_index = {{
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 00
    nullptr,      "ADD IX,BC",  nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 08
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 10
    nullptr,      "ADD IX,DE",  nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 18
    nullptr,      "LD IX,nn",   "LD (nn),IX", "INC IX",     "INC IXH",    "DEC IXH",    "LD IXH,n",   nullptr,      // 20
    nullptr,      "ADD IX,IX",  "LD IX,(nn)", "DEC IX",     "INC IXL",    "DEC IXL",    "LD IXL,n",   nullptr,      // 28
    nullptr,      nullptr,      nullptr,      nullptr,      "INC (IX+d)", "DEC (IX+d)", "LD (IX+d),n", nullptr,     // 30
    nullptr,      "ADD IX,SP",  nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // 38
    nullptr,      nullptr,      nullptr,      nullptr,      "LD B,IXH",   "LD B,IXL",   "LD B,(IX+d)", nullptr,     // 40
    nullptr,      nullptr,      nullptr,      nullptr,      "LD C,IXH",   "LD C,IXL",   "LD C,(IX+d)", nullptr,     // 48
    nullptr,      nullptr,      nullptr,      nullptr,      "LD D,IXH",   "LD D,IXL",   "LD D,(IX+d)", nullptr,     // 50
    nullptr,      nullptr,      nullptr,      nullptr,      "LD E,IXH",   "LD E,IXL",   "LD E,(IX+d)", nullptr,     // 58
    "LD IXH,B",   "LD IXH,C",   "LD IXH,D",   "LD IXH,E",   "LD IXH,IXH", "LD IXH,IXL", "LD H,(IX+d)", "LD IXH,A",  // 60
    "LD IXL,B",   "LD IXL,C",   "LD IXL,D",   "LD IXL,E",   "LD IXL,IXH", "LD IXL,IXL", "LD L,(IX+d)", "LD IXL,A",  // 68
    "LD (IX+d),B", "LD (IX+d),C", "LD (IX+d),D", "LD (IX+d),E", "LD (IX+d),H", "LD (IX+d),L", nullptr, "LD (IX+d),A", // 70
    nullptr,      nullptr,      nullptr,      nullptr,      "LD A,IXH",   "LD A,IXL",   "LD A,(IX+d)", nullptr,     // 78
    nullptr,      nullptr,      nullptr,      nullptr,      "ADD A,IXH",  "ADD A,IXL",  "ADD A,(IX+d)", nullptr,    // 80
    nullptr,      nullptr,      nullptr,      nullptr,      "ADC A,IXH",  "ADC A,IXL",  "ADC A,(IX+d)", nullptr,    // 88
    nullptr,      nullptr,      nullptr,      nullptr,      "SUB IXH",    "SUB IXL",    "SUB (IX+d)", nullptr,      // 90
    nullptr,      nullptr,      nullptr,      nullptr,      "SBC A,IXH",  "SBC A,IXL",  "SBC A,(IX+d)", nullptr,    // 98
    nullptr,      nullptr,      nullptr,      nullptr,      "AND IXH",    "AND IXL",    "AND (IX+d)", nullptr,      // A0
    nullptr,      nullptr,      nullptr,      nullptr,      "XOR IXH",    "XOR IXL",    "XOR (IX+d)", nullptr,      // A8
    nullptr,      nullptr,      nullptr,      nullptr,      "OR IXH",     "OR IXL",     "OR (IX+d)",  nullptr,      // B0
    nullptr,      nullptr,      nullptr,      nullptr,      "CP IXH",     "CP IXL",     "CP (IX+d)",  nullptr,      // B8
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // C0
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // C8
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // D0
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // D8
    nullptr,      "POP IX",     nullptr,      "EX (SP),IX", nullptr,      "PUSH IX",    nullptr,      nullptr,      // E0
    nullptr,      "JP (IX)",    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // E8
    nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // F0
    nullptr,      "LD SP,IX",   nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      nullptr,      // F8
}};
// clang-format on
