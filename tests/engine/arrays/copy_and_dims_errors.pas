var a: array of Integer; g: array of array of Integer; n: Integer;
begin
  a := Copy(a, 1);
  SetLength(a, 2, 3);
  SetLength(g, 2, 'xy');
  a := Copy(a, 'xy', 1);
  n := Length(g);
end.
// expect error: [Error] (3:8): Wrong number of parameters: Copy of an array takes 1 or 3
// expect error: [Error] (4:19): Too many dimensions: array of Integer has 1
// expect error: [Error] (5:19): Type mismatch: expected Integer, found string
// expect error: [Error] (6:16): Type mismatch: expected Integer, found string
