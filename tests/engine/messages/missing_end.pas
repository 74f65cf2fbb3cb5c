var x: Integer;
begin
  if x = 1 then
  begin
    x := 2;
end.
// expect error: [Error] (6:4): 'end' expected (to close 'begin' at line 2) but '.' found
