procedure P;
var unused: Integer;
begin
end;
function F: Integer;
begin
end;
procedure Q(a: Integer);
begin
end;
begin
end.
// expect hint: [Hint] (2:5): Variable 'unused' declared but never used
// expect warning: [Warning] (5:10): Result of function 'F' is never set
