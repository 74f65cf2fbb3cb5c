var a, b: Integer;
begin
  a := 1; b := 0;
  Write('before');
  a := a div b;
  Write('after');
end.
// expect: before
// expect runtime error: Division by zero
