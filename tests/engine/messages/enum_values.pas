type
  TA = (a1 = 'x', a2);
  TB = (b1 = 5000000000);
begin
end.
// expect error: [Error] (2:14): Integer constant expected
// expect error: [Error] (3:14): Constant expression violates subrange bounds
