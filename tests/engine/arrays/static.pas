type TGrid = array[1..3, 1..3] of Integer;
var a: array[0..4] of Integer; g: TGrid; i, j, sum: Integer; names: array[1..2] of string;
  const Primes: array[0..3] of Integer = (2, 3, 5, 7);
begin
  for i := 0 to 4 do a[i] := i * i;
  sum := 0;
  for i := Low(a) to High(a) do sum := sum + a[i];
  Write(IntToStr(sum));
  for i := 1 to 3 do
    for j := 1 to 3 do
      g[i, j] := i * 10 + j;
  Write(IntToStr(g[2, 3]) + ' ' + IntToStr(g[3][1]));
  names[1] := 'a'; names[2] := names[1] + 'b';
  Write(names[2]);
  Write(IntToStr(Primes[3]) + ' ' + IntToStr(Length(Primes)));
end.
// expect: 30
// expect: 23 31
// expect: ab
// expect: 7 4
