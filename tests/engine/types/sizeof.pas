// SizeOf gives packed sizes: the bytes a value takes in a stream or a buffer.
type
  TColor = (clRed, clGreen, clBlue);
  TBig = (b0, b1 = 300);
  THeader = record
    id: LongWord;
    dlc: Byte;
    data: array [0..7] of Byte;
    ext: Boolean;
  end;
  TNested = record
    h: THeader;
    w: Word;
    s: SmallInt;
    d: Double;
    f: Single;
    c: Char;
    k: Int64;
  end;
  TMatrix = array [1..3, 1..4] of Word;
  TColors = set of TColor;
  TProc = procedure;
const
  HeaderBytes = SizeOf(THeader);
type
  TImage = array [0..HeaderBytes - 1] of Byte;
var
  h: THeader; n: TNested; m: TMatrix; i: Integer; s: string; a: array of Integer; e: Exception;

procedure Show(const what: string; size: Integer);
begin
  Write(what + ' ' + IntToStr(size));
end;

begin
  Show('Byte ShortInt Char Boolean', SizeOf(Byte) + SizeOf(ShortInt) * 10 + SizeOf(Char) * 100 + SizeOf(Boolean) * 1000);
  Show('Word SmallInt', SizeOf(Word) * 10 + SizeOf(SmallInt));
  Show('Integer Cardinal LongWord', SizeOf(Integer) * 100 + SizeOf(Cardinal) * 10 + SizeOf(LongWord));
  Show('Int64 Double Single', SizeOf(Int64) * 100 + SizeOf(Double) * 10 + SizeOf(Single));
  Show('TDateTime', SizeOf(TDateTime));
  Show('enumerations', SizeOf(TColor) * 10 + SizeOf(TBig));
  Show('THeader', SizeOf(THeader));
  Show('h', SizeOf(h));
  Show('h.data', SizeOf(h.data));
  Show('TNested', SizeOf(n));
  Show('TMatrix', SizeOf(TMatrix));
  Show('m[2]', SizeOf(m[2]));
  Show('i', SizeOf(i));
  Show('set', SizeOf(TColors));
  Show('references', SizeOf(s) + SizeOf(a) * 10 + SizeOf(e) * 100 + SizeOf(TProc) * 1000);
  Show('constant', High(TImage));
end.
// expect: Byte ShortInt Char Boolean 1111
// expect: Word SmallInt 22
// expect: Integer Cardinal LongWord 444
// expect: Int64 Double Single 884
// expect: TDateTime 8
// expect: enumerations 14
// expect: THeader 14
// expect: h 14
// expect: h.data 8
// expect: TNested 39
// expect: TMatrix 24
// expect: m[2] 8
// expect: i 4
// expect: set 32
// expect: references 4444
// expect: constant 13
