var x: Integer;
    X: string;
begin
  x := 1;
end.
// expect error: [Error] (2:5): Duplicate identifier 'X'
