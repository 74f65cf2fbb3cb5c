var s: string; a: array of Integer; i, n: Integer; big: array[0..99999] of Byte;
begin
  s := StringOfChar('a', 1000000);
  Write(IntToStr(Length(s)));
  SetLength(a, 1000000);
  for i := 0 to High(a) do a[i] := i;
  n := 0;
  for i := 0 to High(a) do n := n + a[i] mod 3;
  Write(IntToStr(n));
  big[99999] := 255;
  Write(IntToStr(big[99999] + big[0]));
  try
    SetLength(a, -1);
  except
    on E: Exception do Write(E.Message);
  end;
  SetLength(a, 2000000000);
end.
// expect: 1000000
// expect: 999999
// expect: 255
// expect: Invalid array length
// expect runtime error: Out of memory
