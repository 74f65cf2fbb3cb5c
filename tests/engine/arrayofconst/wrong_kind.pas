procedure Show(const Args: array of const);
begin
  Write(IntToStr(Args[0].VInteger));
end;

procedure AsText(const Args: array of const);
begin
  Write(Args[0].VString);
end;

procedure Outside(const Args: array of const);
begin
  Write(IntToStr(Args[2].VType));
end;

begin
  Show([5]);
  try Show([1.5]); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  try AsText([7]); except on E: Exception do Write(E.Message); end;
  try Outside([1]); except on E: Exception do Write(E.Message); end;
  Show(['a']);
end.
// expect: 5
// expect: EInvalidCast: Invalid array of const access: element holds vtExtended, read as vtInteger
// expect: Invalid array of const access: element holds vtInteger, read as vtAnsiString
// expect: Array index out of range (2)
// expect runtime error: Invalid array of const access: element holds vtChar, read as vtInteger
