var a: array[1..3] of Integer; i: Integer; s: string; d: array of Integer;
begin
  i := 4;
  try a[i] := 1; except on E: Exception do Write(E.Message); end;
  s := 'ab';
  try Write(s[3]); except on E: ERangeError do Write(E.Message); end;
  SetLength(d, 2);
  try d[2] := 1; except on E: Exception do Write(E.Message); end;
  raise Exception.Create('uncaught');
end.
// expect: Array index out of range (4)
// expect: String index out of range (3)
// expect: Array index out of range (2)
// expect runtime error: uncaught
