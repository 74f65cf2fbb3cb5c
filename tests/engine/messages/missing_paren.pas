var x: Integer;
begin
  x := (1 + 2;
end.
// expect error: [Error] (3:14): ')' expected but ';' found
