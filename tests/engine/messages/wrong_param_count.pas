procedure P(a, b: Integer);
begin
end;
begin
  P(1);
  P(1, 2, 3);
end.
// expect error: [Error] (5:3): Wrong number of parameters in call to 'P'
// expect error: [Error] (6:11): Wrong number of parameters in call to 'P'
