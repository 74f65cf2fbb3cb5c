procedure Inner;
begin
  HostFail('host says no');
end;
begin
  Write(IntToHex(10, 2));
  Inner;
end.
// expect: 0A
// expect runtime error: host says no
