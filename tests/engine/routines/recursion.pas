function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
function IsOdd(n: Integer): Boolean; forward;
function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;
function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;
function Outer(x: Integer): Integer;
var base: Integer;
  function Inner(y: Integer): Integer;
  begin
    Result := base + y;
    base := base + 1;
  end;
begin
  base := 100;
  Result := Inner(x) + Inner(x);
end;
procedure Early(n: Integer);
begin
  if n > 0 then begin
    Write('positive');
    Exit;
  end;
  Write('not positive');
end;
function Twice(n: Integer): Integer;
begin
  Exit(n * 2);
end;
procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;
procedure GetValues(out a: Integer; out s: string);
begin
  a := 5; s := 'out';
end;
var x, y: Integer; s: string;
begin
  Write(IntToStr(Fib(20)));
  if IsEven(10) and IsOdd(7) then Write('mutual');
  Write(IntToStr(Outer(1)));
  Early(1); Early(0);
  Write(IntToStr(Twice(21)));
  x := 1; y := 2; Swap(x, y);
  Write(IntToStr(x) + IntToStr(y));
  GetValues(x, s);
  Write(IntToStr(x) + s);
end.
// expect: 6765
// expect: mutual
// expect: 203
// expect: positive
// expect: not positive
// expect: 42
// expect: 21
// expect: 5out
