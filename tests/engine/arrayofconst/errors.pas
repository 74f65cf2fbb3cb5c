procedure P(const Args: array of const);
var r: TVarRec; n: Integer;
begin
  Args[0].VInteger := 1;
  n := Args[0].VPointer;
  n := Args[0];
  Args[0].VType := vtChar;
end;

begin
  P([1]);
end.
// expect hint: [Hint] (2:5): Variable 'r' declared but never used
// expect error: [Error] (2:8): Unknown identifier 'TVarRec'
// expect error: [Error] (4:11): Cannot assign to a read-only variable
// expect error: [Error] (5:16): Unknown record field 'VPointer'
// expect error: [Error] (6:12): Type mismatch: expected Integer, found TVarRec
// expect error: [Error] (7:11): Cannot assign to a read-only variable
