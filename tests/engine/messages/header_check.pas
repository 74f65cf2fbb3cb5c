procedure OnKey(var key: Char);
begin
end;
procedure onstart(x: Integer);
begin
end;
begin
end.
// expect error: [Error] (1:11): Header for 'OnKey' does not match.
// expect error: [Error] (4:11): Header for 'OnStart' does not match.
