type TRow = array of Integer;
  TGrid = array of array of Integer;
  TCube = array of array of array of string;
  TItem = record Name: string; N: Integer; end;
var a, b: TRow; g: TGrid; c: TCube; items, items2: array of TItem; i, j: Integer; s: string;

function Make(n: Integer): TRow;
var k: Integer;
begin
  SetLength(Result, n);
  for k := 0 to n - 1 do Result[k] := k * 10;
end;

function Join(const r: TRow): string;
var k: Integer;
begin
  Result := '';
  for k := 0 to High(r) do Result := Result + IntToStr(r[k]) + ',';
end;

begin
  a := Make(5);
  b := Copy(a);
  b[0] := 99;
  Write(Join(a) + ' ' + Join(b));
  Write(Join(Copy(a, 1, 2)) + ' ' + Join(Copy(a, 3, 100)) + ' ' + Join(Copy(a, -2, 2)));
  Write(IntToStr(Length(Copy(a, 5, 1))) + IntToStr(Length(Copy(a, 2, 0))) + IntToStr(Length(Copy(b, 1, -1))));
  Write(Join(Copy(Make(4), 2, 2)));
  s := Copy('hello', 2, 3);
  Write(s);

  SetLength(g, 3, 4);
  for i := 0 to 2 do
    for j := 0 to 3 do g[i][j] := i * 10 + j;
  Write(IntToStr(Length(g)) + 'x' + IntToStr(Length(g[2])) + ' ' + Join(g[1]) + ' ' + IntToStr(g[2, 3]));
  SetLength(g, 2, 2);
  Write(IntToStr(Length(g)) + 'x' + IntToStr(Length(g[1])) + ' ' + Join(g[1]));
  SetLength(c, 2, 1, 3);
  c[1, 0, 2] := 'x' + 'y';
  Write(IntToStr(Length(c[1, 0])) + c[1, 0, 2] + IntToStr(Length(c[0, 0, 2])));

  SetLength(items, 2);
  items[1].Name := 'pump' + IntToStr(1);
  items2 := Copy(items, 1, 1);
  items2[0].Name := 'fan';
  Write(items[1].Name + ' ' + items2[0].Name);
  g := nil;
  Write(IntToStr(Length(Copy(g))));
end.
// expect: 0,10,20,30,40, 99,10,20,30,40,
// expect: 10,20, 30,40, 0,10,
// expect: 000
// expect: 20,30,
// expect: ell
// expect: 3x4 10,11,12,13, 23
// expect: 2x2 10,11,
// expect: 3xy0
// expect: pump1 fan
// expect: 0
