procedure A;
begin
  if True Write('x');
end;
procedure B;
begin
  while True Write('y');
end;
procedure C;
var
begin
end;
begin
end.
// expect error: [Error] (3:11): 'then' expected but 'Write' found
// expect error: [Error] (7:14): 'do' expected but 'Write' found
// expect error: [Error] (11:1): Identifier expected but 'begin' found
