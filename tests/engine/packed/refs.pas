// Elements of packed arrays given for var parameters, to open array
// parameters and to nested routines: the callee reads and writes the element
// in place, whether it gets a packed element or a whole variable.
var
  by: array of Byte; si: array of ShortInt; sm: array of SmallInt; it: array of Integer;
  sg: array of Single; bo: array of Boolean; st: array [0..2] of Integer; v: Integer; b: Byte;

procedure Bump(var x: Byte; n: Integer);
begin
  x := x + n;
end;

procedure Neg(var x: ShortInt);
begin
  x := -x;
end;

procedure SetS(var x: SmallInt; out old: Integer);
begin
  old := x;
  x := -12345;
end;

procedure Twice(var x: Integer);
  procedure Inner;
  begin
    x := x * 2;
  end;
begin
  Inner;
  Inc(x);
end;

procedure Pass(var x: Integer);
begin
  Twice(x);
end;

procedure Half(var f: Single);
begin
  f := f / 2;
end;

procedure Flip(var f: Boolean);
begin
  f := not f;
end;

function Sum(const a: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := 0 to High(a) do Result := Result + a[k];
end;

procedure Fill(var a: array of Byte; x: Byte);
var k: Integer;
begin
  for k := 0 to High(a) do a[k] := x + k;
end;

procedure FirstTwice(var a: array of Integer);
begin
  Twice(a[0]);
end;

function Last(const a: array of ShortInt): Integer;
begin
  Result := a[High(a)];
end;

begin
  SetLength(by, 3); SetLength(si, 2); SetLength(sm, 2); SetLength(it, 3); SetLength(sg, 1); SetLength(bo, 2);
  by[1] := 250;
  Bump(by[1], 10);
  Bump(by[2], 7);
  Write(IntToStr(by[0]) + ' ' + IntToStr(by[1]) + ' ' + IntToStr(by[2]));
  si[1] := -100;
  Neg(si[1]);
  Write(IntToStr(si[0]) + ' ' + IntToStr(si[1]));
  sm[0] := 77;
  SetS(sm[0], v);
  Write(IntToStr(v) + ' ' + IntToStr(sm[0]) + ' ' + IntToStr(sm[1]));
  it[0] := 5; it[1] := 100; it[2] := -1;
  Pass(it[1]);
  v := 3;
  Pass(v);
  Write(IntToStr(it[1]) + ' ' + IntToStr(v) + ' ' + IntToStr(it[0]) + ' ' + IntToStr(it[2]));
  sg[0] := 3;
  Half(sg[0]);
  Flip(bo[1]);
  Write(FloatToStr(sg[0]) + ' ' + IntToStr(Ord(bo[0])) + IntToStr(Ord(bo[1])));
  // open arrays from packed dynamic arrays, static arrays and constructors
  st[0] := 1; st[1] := 2; st[2] := 3;
  Write(IntToStr(Sum(it)) + ' ' + IntToStr(Sum(st)) + ' ' + IntToStr(Sum([7, 8])));
  // an array made for the call is released after it
  Write(IntToStr(Sum(Copy(it, 1, 1))) + ' ' + IntToStr(Sum(Copy(it, 0, 2))));
  Fill(by, 40);
  Write(IntToStr(by[0]) + ' ' + IntToStr(by[1]) + ' ' + IntToStr(by[2]));
  FirstTwice(it);
  FirstTwice(st);
  Write(IntToStr(it[0]) + ' ' + IntToStr(st[0]));
  Write(IntToStr(Last(si)) + ' ' + IntToStr(Last([-5, -6])));
  b := 1;
  Bump(b, 2);
  Write(IntToStr(b));
end.
// expect: 0 4 7
// expect: 0 100
// expect: 77 -12345 0
// expect: 201 7 5 -1
// expect: 1.5 01
// expect: 205 6 15
// expect: 201 206
// expect: 40 41 42
// expect: 11 3
// expect: 100 -6
// expect: 3
