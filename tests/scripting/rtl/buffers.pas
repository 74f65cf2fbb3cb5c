// Untyped buffers: Stream.Write(X, SizeOf(X)) for every type, an array
// element standing for the array from there on, S[i] for a string's bytes
// from i on; never beyond the end of the array or the string.
type
  THeader = record
    id: LongWord;
    dlc: Byte;
    data: array [0..7] of Byte;
    ext: Boolean;
  end;
var
  M: TMemoryStream;
  b: Byte; w: Word; i: Integer; k: Int64; d: Double; c: Char; h, h2: THeader;
  Dyn: array of Word; Stat: array [1..4] of Integer; Rows: array [0..1, 0..2] of Byte;
  text, back: string;

// the stream's bytes in hexadecimal
function Bytes: string;
var old: Int64; x: Byte;
begin
  Result := '';
  old := M.Position;
  M.Position := 0;
  while M.Read(x, 1) = 1 do Result := Result + IntToHex(x, 2);
  M.Position := old;
end;

procedure Restart;
begin
  M.Clear;
end;

procedure Fails(const what: string; E: Exception);
begin
  Write(what + ': ' + E.ClassName + ': ' + E.Message);
end;

begin
  M := TMemoryStream.Create;
  b := $11; w := $2233; i := $44556677; k := $0102030405060708; d := 1.5; c := 'Z';
  M.Write(b, SizeOf(b));
  M.Write(w, SizeOf(w));
  M.Write(i, SizeOf(i));
  M.Write(k, SizeOf(k));
  M.Write(c, SizeOf(c));
  Write('scalars ' + Bytes);
  Restart;
  M.Write(d, SizeOf(d));
  Write('double ' + Bytes);

  Restart;
  h.id := $12345678; h.dlc := 2; h.data[0] := $AA; h.data[7] := $BB; h.ext := True;
  M.Write(h, SizeOf(h));
  Write('record ' + IntToStr(M.Size) + ' ' + Bytes);
  M.Position := 0;
  M.Read(h2, SizeOf(h2));
  Write('read back ' + IntToHex(h2.id, 8) + ' ' + IntToStr(h2.dlc) + ' ' + IntToHex(h2.data[7], 2) + ' ' + BoolToStr(h2.ext, True));

  // elements of a dynamic array: from the element to the array's end
  SetLength(Dyn, 4);
  Dyn[0] := $1111; Dyn[1] := $2222; Dyn[2] := $3333; Dyn[3] := $4444;
  Restart;
  M.Write(Dyn[0], 8);
  Write('Dyn[0] ' + Bytes);
  Restart;
  M.Write(Dyn[2], 4);
  Write('Dyn[2] ' + Bytes);
  try
    M.Write(Dyn[3], 4);
  except
    on E: Exception do Fails('beyond the dynamic array', E);
  end;
  i := 1;
  M.Position := 0;
  M.Read(Dyn[i], 6);
  Write('read into Dyn[1] ' + IntToHex(Dyn[0], 4) + ' ' + IntToHex(Dyn[1], 4) + ' ' + IntToHex(Dyn[2], 4) + ' ' + IntToHex(Dyn[3], 4));
  try
    M.Write(Dyn[4], 1);
  except
    on E: Exception do Fails('Dyn[4]', E);
  end;

  // elements of a static array
  Stat[1] := 1; Stat[2] := 2; Stat[3] := 3; Stat[4] := 4;
  Restart;
  i := 3;
  M.Write(Stat[i], 8);
  Write('Stat[3] ' + Bytes);
  try
    M.Write(Stat[4], 8);
  except
    on E: Exception do Fails('beyond the static array', E);
  end;
  Restart;
  M.Write(Stat, SizeOf(Stat));
  Write('whole static array ' + IntToStr(M.Size));
  Rows[1, 0] := 7; Rows[1, 2] := 9;
  Restart;
  M.Write(Rows[1], 3);
  Write('row ' + Bytes);

  // the bytes of a string
  text := 'hello';
  Restart;
  M.Write(text[1], Length(text));
  Write('text[1] ' + Bytes);
  Restart;
  M.Write(text[4], 2);
  Write('text[4] ' + Bytes);
  try
    M.Write(text[4], 3);
  except
    on E: Exception do Fails('beyond the string', E);
  end;
  try
    M.Write(text[0], 1);
  except
    on E: Exception do Fails('text[0]', E);
  end;
  M.Write(text[6], 0);
  Write('text[6] with nothing to write');
  M.Position := 0;
  back := text;
  M.Read(back[2], 2);
  Write('read into back[2] ' + back + ', text stays ' + text);
  M.Position := 0;
  SetLength(back, M.Size);
  M.Read(back[1], Length(back));
  Write('whole ' + back);
  back := '';
  M.Read(back[1], 0);
  Write('empty string, nothing read');
  M.Free;
end.
// expect: scalars 1133227766554408070605040302015A
// expect: double 000000000000F83F
// expect: record 14 7856341202AA000000000000BB01
// expect: read back 12345678 2 BB True
// expect: Dyn[0] 1111222233334444
// expect: Dyn[2] 33334444
// expect: beyond the dynamic array: ERangeError: Buffer too small: 4 bytes for a variable of 2
// expect: read into Dyn[1] 1111 3333 4444 4444
// expect: Dyn[4]: ERangeError: Array index out of range (4)
// expect: Stat[3] 0300000004000000
// expect: beyond the static array: ERangeError: Buffer too small: 8 bytes for a variable of 4
// expect: whole static array 16
// expect: row 070009
// expect: text[1] 68656C6C6F
// expect: text[4] 6C6F
// expect: beyond the string: ERangeError: Buffer too small: 3 bytes for a variable of 2
// expect: text[0]: ERangeError: String index out of range (0)
// expect: text[6] with nothing to write
// expect: read into back[2] hlolo, text stays hello
// expect: whole lo
// expect: empty string, nothing read
