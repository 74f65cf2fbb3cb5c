var s: string; i: Integer;
begin
  for i := 1 to 3 do i := 2;
  s := 1 + 'a';
  if i then ;
  Exit(5);
end.
// expect error: [Error] (3:22): Cannot assign to the loop variable 'i'
// expect error: [Error] (4:10): Incompatible types: 'Integer' and 'Char'
// expect error: [Error] (5:6): Type mismatch: expected Boolean, found Integer
// expect error: [Error] (6:8): Procedures cannot return a value
