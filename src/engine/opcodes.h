// SPDX-License-Identifier: GPL-3.0-or-later
// The one opcode table: the compiler, the VM and the disassembler include it.
// OP(name, operands): operand letters for the disassembler, one per field a, b, c, x:
//   R register (frame slot)   I immediate   G global cell   J jump target   K constant
//   F script routine   H host function   S string constant   T type   A array info   - unused
// Registers hold one 8-byte cell: an integer (normalised to its type), a double,
// or a pointer (strings, dynamic arrays, exception objects: reference counted).
// Dynamic arrays of Boolean, Char, Byte, ShortInt, Word, SmallInt, Integer,
// Cardinal and Single keep their elements at natural size: the _U8 .. _F32
// loads and stores name the width; the address of such an element is a typed
// reference (kPackedRef set), read and written by RGET and RSET.
// Aggregates (records, static arrays, sets) live in consecutive cells, one per
// field or element whatever its type, and are handled through their address;
// SizeOf, untyped buffers (streams) and host records see their packed image
// (every scalar at its natural size).
// Besides the registers the VM keeps the last integer (or address) an
// instruction wrote in an accumulator: the _FA/_FB/_FC forms read their a, b
// or c from it (see forwarding.cpp), the register named is written all the same.

// moves and constants
OP(NOP,      "----")  // nothing
OP(MOV,      "RR--")  // a = b
OP(LOADI,    "RI--")  // a = immediate b
OP(LOADK,    "RK--")  // a = constant cell b
OP(LOADS,    "RS--")  // a = string constant b (borrowed, constants never die)
OP(LOADF,    "RF--")  // a = method value of routine b (index + 1)
OP(MMOV,     "RR--")  // managed a = b: addref b, release old a
OP(MMOVO,    "RR--")  // managed a = b, taking b's reference: release old a, b = nil
OP(RELEASE,  "R---")  // release managed a, a = nil
OP(ADDREF,   "R---")  // addref managed a
OP(ZERO,     "RI--")  // cells a .. a+b-1 = 0
// globals, pointers, frames
OP(GGET,     "RG--")  // a = global b
OP(GSET,     "GR--")  // global a = b
OP(GSETM,    "GR--")  // managed global a = b (addref b, release old)
OP(GSETMO,   "GR--")  // managed global a = b taking b's reference
OP(PGET,     "RRI-")  // a = (b)[c]
OP(PSET,     "RIR-")  // (a)[b] = c
OP(PSETM,    "RIR-")  // managed (a)[b] = c
OP(PSETMO,   "RIR-")  // managed (a)[b] = c taking c's reference
OP(ADDRL,    "RR--")  // a = address of frame slot b
OP(ADDRG,    "RG--")  // a = address of global b
OP(ADDP,     "RRI-")  // a = b + c cells
OP(LINK,     "RI--")  // a = frame of the routine b levels out
// integer arithmetic: _I32 wraps to 32 bits, _I64 to 64
OP(ADD_I32,  "RRR-")
OP(SUB_I32,  "RRR-")
OP(MUL_I32,  "RRR-")
OP(DIV_I32,  "RRR-")  // div; zero divisor raises
OP(MOD_I32,  "RRR-")
OP(ADDK_I32, "RRI-")  // a = b + immediate c
OP(ADD_I64,  "RRR-")
OP(SUB_I64,  "RRR-")
OP(MUL_I64,  "RRR-")
OP(DIV_I64,  "RRR-")
OP(MOD_I64,  "RRR-")
OP(ADDK_I64, "RRI-")
OP(MULK_I32, "RRI-")  // a = b * immediate c
OP(MULK_I64, "RRI-")
OP(DIVK_I32, "RRI-")  // a = b div immediate c (c is never 0)
OP(DIVK_I64, "RRI-")
OP(MODK_I32, "RRI-")
OP(MODK_I64, "RRI-")
OP(ANDK,     "RRI-")
OP(ORK,      "RRI-")
OP(XORK,     "RRI-")
OP(SHLK_I32, "RRI-")
OP(SHLK_I64, "RRI-")
OP(SHRK_I32, "RRI-")
OP(SHRK_I64, "RRI-")
OP(NEG_I32,  "RR--")
OP(NEG_I64,  "RR--")
OP(AND,      "RRR-")  // bitwise on 64 bits (also Boolean and)
OP(OR,       "RRR-")
OP(XOR,      "RRR-")
OP(NOTI,     "RR--")  // bitwise not
OP(NOTB,     "RR--")  // Boolean not
OP(SHL_I32,  "RRR-")
OP(SHL_I64,  "RRR-")
OP(SHR_I32,  "RRR-")  // logical on 32 bits
OP(SHR_I64,  "RRR-")
OP(ABS_I,    "RR--")
// conversions
OP(SEXT8,    "RR--")
OP(ZEXT8,    "RR--")
OP(SEXT16,   "RR--")
OP(ZEXT16,   "RR--")
OP(SEXT32,   "RR--")
OP(ZEXT32,   "RR--")
OP(BOOLN,    "RR--")  // a = b != 0
OP(I2F,      "RR--")
OP(F2SGL,    "RR--")  // round a double to Single precision
OP(TRUNC,    "RR--")  // float to integer, toward zero
OP(ROUND,    "RR--")  // float to integer, halves to even
// floating point
OP(ADD_F,    "RRR-")
OP(SUB_F,    "RRR-")
OP(MUL_F,    "RRR-")
OP(DIV_F,    "RRR-")
OP(NEG_F,    "RR--")
OP(ABS_F,    "RR--")
OP(SQRT_F,   "RR--")
OP(FRAC_F,   "RR--")
OP(INT_F,    "RR--")
// comparisons giving a Boolean
OP(EQ_I,     "RRR-")
OP(NE_I,     "RRR-")
OP(LT_I,     "RRR-")
OP(LE_I,     "RRR-")
OP(GT_I,     "RRR-")
OP(GE_I,     "RRR-")
OP(EQ_F,     "RRR-")
OP(NE_F,     "RRR-")
OP(LT_F,     "RRR-")
OP(LE_F,     "RRR-")
OP(GT_F,     "RRR-")
OP(GE_F,     "RRR-")
OP(EQ_S,     "RRR-")
OP(NE_S,     "RRR-")
OP(LT_S,     "RRR-")
OP(LE_S,     "RRR-")
OP(GT_S,     "RRR-")
OP(GE_S,     "RRR-")
// jumps
OP(JMP,      "J---")
OP(JT,       "RJ--")  // jump to b when a is true
OP(JF,       "RJ--")
OP(JEQ,      "RRJ-")  // jump to c when a = b (integers)
OP(JNE,      "RRJ-")
OP(JLT,      "RRJ-")
OP(JLE,      "RRJ-")
OP(JGT,      "RRJ-")
OP(JGE,      "RRJ-")
OP(JEQK,     "RIJ-")  // jump to c when a = immediate b
OP(JNEK,     "RIJ-")
OP(JLTK,     "RIJ-")
OP(JLEK,     "RIJ-")
OP(JGTK,     "RIJ-")
OP(JGEK,     "RIJ-")
// a loop's step and test in one (the test that followed stays, skipped): x is the target
OP(ADDJLE_I32,  "RRRJ")  // a := a + c; jump to x when a <= b, else skip the next instruction
OP(ADDJLT_I32,  "RRRJ")
OP(ADDKJLE_I32, "RRIJ")  // a := a + immediate c; jump to x when a <= b, else skip the next
OP(ADDKJLT_I32, "RRIJ")
OP(FORI,     "RRJ-")  // for-to back edge: if a < b then a := a + 1, jump to c
OP(FORD,     "RRJ-")  // for-downto back edge: if a > b then a := a - 1, jump to c
// forwarded operands: the same instruction reading the integer (or address) the
// previous instruction just wrote (the register named stays written and is not read).
// Only an instruction that is no jump target follows its producer this way.
OP(ADD_I32_FB,  "RRR-")  // a = forwarded b + c
OP(SUB_I32_FB,  "RRR-")
OP(SUB_I32_FC,  "RRR-")  // a = b - forwarded c
OP(MUL_I32_FB,  "RRR-")
OP(ADD_I64_FB,  "RRR-")
OP(SUB_I64_FB,  "RRR-")
OP(SUB_I64_FC,  "RRR-")
OP(MUL_I64_FB,  "RRR-")
OP(AND_FB,      "RRR-")
OP(OR_FB,       "RRR-")
OP(XOR_FB,      "RRR-")
OP(ADDK_I32_FB, "RRI-")
OP(ADDK_I64_FB, "RRI-")
OP(MULK_I32_FB, "RRI-")
OP(MULK_I64_FB, "RRI-")
OP(DIVK_I32_FB, "RRI-")
OP(DIVK_I64_FB, "RRI-")
OP(MODK_I32_FB, "RRI-")
OP(MODK_I64_FB, "RRI-")
OP(ANDK_FB,     "RRI-")
OP(ORK_FB,      "RRI-")
OP(XORK_FB,     "RRI-")
OP(SHLK_I32_FB, "RRI-")
OP(SHLK_I64_FB, "RRI-")
OP(SHRK_I32_FB, "RRI-")
OP(SHRK_I64_FB, "RRI-")
OP(PGET_FB,     "RRI-")  // a = (forwarded b)[c]
OP(PSET_FA,     "RIR-")  // (forwarded a)[b] = c
OP(DIDX_FB,     "RRR-")  // a = address of (forwarded b)[c]
OP(JT_FA,       "RJ--")
OP(JF_FA,       "RJ--")
OP(JEQ_FA,      "RRJ-")  // forwarded a = b
OP(JNE_FA,      "RRJ-")
OP(JLT_FA,      "RRJ-")
OP(JLE_FA,      "RRJ-")
OP(JGT_FA,      "RRJ-")
OP(JGE_FA,      "RRJ-")
OP(JEQK_FA,     "RIJ-")
OP(JNEK_FA,     "RIJ-")
OP(JLTK_FA,     "RIJ-")
OP(JLEK_FA,     "RIJ-")
OP(JGTK_FA,     "RIJ-")
OP(JGEK_FA,     "RIJ-")
// pairs: the first instruction's own work, then straight on to the plain handler
// of the one after it, which keeps its place and fields (a jump to it runs it as
// before; it may be the first of a pair itself)
OP(MOV_CALL,      "RR--")  // MOV, then the CALL that follows
OP(ADDK_I32_CALL, "RRI-")  // ADDK_I32, then the CALL that follows
OP(LOADI_CALL,    "RI--")  // LOADI, then the CALL that follows
OP(ADD_I32_RET0,  "RRR-")  // ADD_I32, then the RET0 that follows
OP(PGET_DIDX,     "RRI-")  // PGET, then the DIDX_FB that follows
OP(DIDX_PGET,     "RRR-")  // DIDX, then the PGET_FB that follows
OP(DIDX_FB_PGET,  "RRR-")  // DIDX_FB, then the PGET_FB that follows
OP(MULK_I32_ADD,  "RRI-")  // MULK_I32, then the ADD_I32_FB that follows
OP(ANDK_ADD,      "RRI-")  // ANDK, then the ADD_I32_FB that follows
OP(ANDK_FB_ADD,   "RRI-")  // ANDK_FB, then the ADD_I32_FB that follows
OP(ANDK_SUB,      "RRI-")  // ANDK, then the SUB_I32_FC that follows
OP(PGET_JLT,      "RRI-")  // PGET_FB, then the JLT_FA that follows
OP(PGET_JGT,      "RRI-")  // PGET_FB, then the JGT_FA that follows
OP(SHLK_FB_XOR,   "RRI-")  // SHLK_I32_FB, then the XOR_FB that follows
OP(DGET_U8_JT,    "RRR-")  // DGET_U8, then the JT_FA that follows
OP(DGET_U8_JF,    "RRR-")  // DGET_U8, then the JF_FA that follows
OP(DSETK_8_STEP,  "RR-I")  // DSETK_8, then the ADDJLE_I32 that follows
OP(ADDRL_COPY,    "RR--")  // ADDRL, then the COPY that follows
OP(ADDK_PGET_DIDX, "RRI-") // ADDK_I32, then the PGET and DIDX_FB that follow
OP(JNEK_RETV,     "RIJ-")  // JNEK, then (not taken) the RETV that follows
OP(JGTK_RETV,     "RIJ-")  // JGTK, then (not taken) the RETV that follows
OP(JGEK_RETV,     "RIJ-")  // JGEK, then (not taken) the RETV that follows
// calls: arguments start at slot a + 1 (slot a takes the result)
OP(CALL,     "RF--")  // call script routine b with frame at a
OP(CALLH,    "RH--")  // call host function b with arguments at a
OP(CALLM,    "RR--")  // call the method value in b with frame at a
OP(RET,      "----")
OP(RET0,     "----")  // return from a frame with nothing to finalise
OP(RETV,     "-R--")  // slot 0 = b, then RET0 (the result's last move fused with the return)
// strings (1-based indices)
OP(SLEN,     "RR--")  // a = Length(b)
OP(SGETC,    "RRR-")  // a = b[c]
OP(SSETC,    "RRR-")  // string at address a: [b] := c (made unique)
OP(CONCAT,   "RRR-")  // a = b + c (a new reference; old a released)
OP(C2S,      "RR--")  // a = string of char b (new reference)
OP(SAPPEND,  "RR--")  // string at address a := itself + b (in place when unique)
OP(SAPPENDC, "RR--")  // string at address a := itself + char b
OP(SAPPENDL, "RR--")  // string in slot a := itself + b
OP(SAPPENDCL, "RR--") // string in slot a := itself + char b
OP(SETLENS,  "RR--")  // SetLength(string at address a, b)
// dynamic arrays (elements of one cell for DGET/DSET)
OP(DLEN,     "RR--")
OP(DGET,     "RRR-")  // a = b[c]
OP(DSET,     "RRR-")  // a[b] = c
OP(DIDX,     "RRR-")  // a = address of b[c]
OP(DDATA,    "RR--")  // a = address of the first element of b (open array arguments; packed: a typed reference)
// dynamic arrays of elements at their natural size (see packCode)
OP(DGET_U8,  "RRR-")  // a = b[c], zero-extended from 1 byte
OP(DGET_S8,  "RRR-")  // a = b[c], sign-extended from 1 byte
OP(DGET_U16, "RRR-")
OP(DGET_S16, "RRR-")
OP(DGET_U32, "RRR-")
OP(DGET_S32, "RRR-")
OP(DGET_F32, "RRR-")  // a = b[c], a 4-byte float widened
OP(DSET_8,   "RRR-")  // a[b] = low byte of c
OP(DSET_16,  "RRR-")
OP(DSET_32,  "RRR-")
OP(DSET_F32, "RRR-")  // a[b] = c narrowed to a 4-byte float
OP(DSETK_8,  "RR-I")  // a[b] = the byte x
OP(DSETK_16, "RR-I")  // a[b] = the 16 bits x
OP(DIDXP,    "RRR-")  // a = typed reference to packed b[c]
// typed references (var parameters and open array elements of packable scalars)
OP(RGET,     "RRI-")  // a = value at reference b, of PackCode c when the reference is packed
OP(RSET,     "RRI-")  // value at reference a = b, of PackCode c when the reference is packed
OP(OIDXR,    "RRRI")  // a = reference to open array b[c] (count in b+1), x = PackCode of the elements
OP(SETLEN,   "RRRT")  // SetLength(array at address a, b); x = array type
OP(SETLENN,  "RRIT")  // SetLength(array at address a, lengths b .. b+c-1); x = element type
OP(DCOPY,    "RRR-")  // a = new array of b[c .. c + (c+1) - 1], clipped
// static and open arrays
OP(IDX,      "RRRA")  // a = address b + (c - low) * size, checked against array info x
OP(OIDX,     "RRRI")  // a = address of open array b[c] (count in b+1), x = element cells
OP(VCHK,     "RI--")  // array of const element at address a must hold VType b, else raise
OP(AGET,     "RRRA")  // a = (address b)[c - low], one-cell elements
OP(ASET,     "RRRA")  // (address a)[b - low] = c
// aggregates by address
OP(COPY,     "RRT-")  // *a = *b for a value of type c (managed fields counted)
OP(COPYN,    "RRI-")  // copy c cells from b to a
OP(FINAL,    "RT--")  // finalise the value of type b at address a
// sets of 256 bits (4 cells) by address
OP(SETCLR,   "R---")
OP(SETINCL,  "RR--")  // include element b in set at a
OP(SETEXCL,  "RR--")
OP(SETRANGE, "RRR-")  // include b..c in set at a
OP(SETIN,    "RRR-")  // a = b in set at c
OP(SETUNION, "RRR-")  // set a = b + c
OP(SETDIFF,  "RRR-")
OP(SETINTER, "RRR-")
OP(SETEQ,    "RRR-")  // a = (set b = set c)
OP(SETLE,    "RRR-")  // a = (set b <= set c)
// exceptions
OP(RAISE,    "R---")  // raise the exception object in a (its reference moves)
OP(ENDFIN,   "R---")  // end of a finally block: raise a again when it is set
OP(EXCNEW,   "RRI-")  // a = new exception of class c with message b
OP(EXCMSG,   "RR--")  // a = message of exception b
OP(EXCSETM,  "RR--")  // message of exception a = string b
OP(EXCCLS,   "RR--")  // a = class name of exception b
OP(EXCIS,    "RRI-")  // a = exception b is of class c
OP(OBJIS,    "RRI-")  // a = object b is of host class c (nil: false)
OP(OBJAS,    "RRI-")  // a = object b checked against host class c (nil stays nil)
OP(RTERR,    "SI--")  // raise a runtime error of class b with message a
OP(WRITELN,  "R---")  // the built-in WriteLn of one string
