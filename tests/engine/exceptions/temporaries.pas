// An exception in the middle of an expression releases the strings, arrays
// and exception objects already built for it (the sanitizer run checks that
// nothing leaks and nothing is released twice).
type TNames = array of string;
var zero, n: Integer; s, t: string; names: TNames;

function Twice(const a: string): string;
begin
  Result := a + a;
end;

function Fails(const a: string): string;
begin
  Result := a + '!';
  n := 1 div zero;
end;

function Echo(a: string): string;
begin
  Result := a;
end;

function Copied(const a: TNames): TNames;
begin
  Result := Copy(a);
end;

procedure Deep(level: Integer; a: string);
var local: string;
begin
  local := a + IntToStr(level);
  if level = 0 then n := StrToInt(local + 'x')
  else Deep(level - 1, local + '.');
end;

begin
  zero := 0;
  s := 'abc';
  try t := s + IntToStr(1 div zero); except on E: Exception do WriteLn(E.Message); end;
  try t := Twice(s + 'd') + Twice(s) + IntToStr(StrToInt(s)); except on E: Exception do WriteLn(E.Message); end;
  try t := Echo(s + 'e') + Fails(Twice(s)); except on E: Exception do WriteLn(E.Message); end;
  try t := UpperCase(s + 'f') + Format('%d', [s + 'g']); except on E: Exception do WriteLn(E.Message); end;
  try t := Copy(s + 'h', 1, 2) + s[10]; except on E: Exception do WriteLn(E.Message); end;
  try Deep(5, s + '-'); except on E: Exception do WriteLn(E.Message); end;
  SetLength(names, 2);
  names[0] := s + '1';
  try n := Length(Copied(names)) + Length(Copied(names)[5]); except on E: Exception do WriteLn(E.Message); end;
  try raise Exception.Create(s + IntToStr(StrToInt('q'))); except on E: Exception do WriteLn(E.Message); end;
  try
    try t := s + Fails(s); finally t := Twice(s) + 'x'; end;
  except on E: Exception do WriteLn(E.Message + ' ' + t); end;
  for n := 1 to 3 do
    try t := Twice(IntToStr(n)) + IntToStr(n div zero); except on E: EDivByZero do WriteLn(t + ' ' + IntToStr(n)); end;
end.
// expect: Division by zero
// expect: 'abc' is not a valid integer value
// expect: Division by zero
// expect: Format '%d' invalid or incompatible with argument
// expect: String index out of range (10)
// expect: 'abc-5.4.3.2.1.0x' is not a valid integer value
// expect: Array index out of range (5)
// expect: 'q' is not a valid integer value
// expect: Division by zero abcabcx
// expect: abcabcx 1
// expect: abcabcx 2
// expect: abcabcx 3
