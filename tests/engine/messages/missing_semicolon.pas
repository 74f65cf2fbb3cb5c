var x: Integer;
begin
  x := 1
  x := 2;
end.
// expect error: [Error] (3:9): ';' expected but 'x' found
