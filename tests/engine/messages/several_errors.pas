var x: Integer;
begin
  x := 1;
  y := 2;
  x := z;
end.
// expect error: [Error] (4:3): Unknown identifier 'y'
// expect error: [Error] (5:8): Unknown identifier 'z'
