// 30 million iterations of integer arithmetic
procedure Run(n: Integer);
var
  i, a, b, c: Integer;
begin
  a := 1;
  b := 2;
  c := 0;
  for i := 1 to n do
  begin
    a := (a * 31 + i) mod 1000003;
    b := b xor (a shl 1);
    c := c + (a and 255) - (b and 127);
  end;
  WriteLn(IntToStr(a) + ' ' + IntToStr(b) + ' ' + IntToStr(c));
end;

begin
  Run(30000000);
end.
