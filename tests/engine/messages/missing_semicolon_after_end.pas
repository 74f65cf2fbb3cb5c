procedure P;
begin
end
begin end.// expect error: [Error] (4:1): ';' expected but 'begin' found
