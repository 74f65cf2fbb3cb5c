const
  N = 10;
var a: array[1..N] of Integer;
begin
  a[11] := 1;
  N := 5;
end.
// expect error: [Error] (5:5): Constant expression violates subrange bounds
// expect error: [Error] (6:3): Variable required on the left side of ':='
