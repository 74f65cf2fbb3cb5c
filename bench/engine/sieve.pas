// sieve of Eratosthenes to 2,000,000 in a dynamic array of Boolean
procedure Sieve(limit: Integer);
var
  composite: array of Boolean;
  i, j, count: Integer;
begin
  SetLength(composite, limit + 1);
  count := 0;
  for i := 2 to limit do
    if not composite[i] then
    begin
      Inc(count);
      j := i * i;
      if i <= 46340 then
        while j <= limit do
        begin
          composite[j] := True;
          j := j + i;
        end;
    end;
  WriteLn(IntToStr(count));
end;

begin
  Sieve(2000000);
end.
