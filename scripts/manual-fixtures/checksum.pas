{ Sums the data bytes of every message; the mistakes are there for the manual's picture. }
var
  Total: Integer;

procedure OnMessage(msg: TScriptMsg);
var
  i: Integer;
begin
  for i := 0 to msg.dlc - 1 do
    Totl := Total + msg.data[i];
end;

procedure OnStop;
begin
  Write(Format('Sum of all data bytes: %d', [Total]))
end;
