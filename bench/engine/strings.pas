// building a 200,000-character string one character at a time
procedure Build(n: Integer);
var
  s: string;
  i, sum: Integer;
begin
  s := '';
  for i := 1 to n do
    s := s + Chr(65 + i mod 26);
  sum := 0;
  for i := 1 to Length(s) do
    sum := sum + Ord(s[i]);
  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(sum));
end;

begin
  Build(200000);
end.
