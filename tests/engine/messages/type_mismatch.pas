var x: Integer;
begin
  x := 'abc';
end.
// expect error: [Error] (3:8): Type mismatch: expected Integer, found string
