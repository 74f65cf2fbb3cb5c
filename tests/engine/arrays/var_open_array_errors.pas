procedure Fill(var A: array of Integer);
begin
  A[0] := 1;
end;

procedure Show(const A: array of Integer);
begin
  Fill(A);
end;

var B: array of Byte; D: array of Integer;
begin
  Fill([1, 2]);
  Fill(B);
  Fill(Copy(D, 0, 1));
end.
// expect error: [Error] (8:8): Cannot assign to a read-only variable
// expect error: [Error] (13:8): Variable required
// expect error: [Error] (14:8): Type mismatch: expected array of Integer, found array of Byte
// expect error: [Error] (15:8): Variable required
