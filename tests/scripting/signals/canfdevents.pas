// databases: canfd.dbc
// A message event whose parameter is a TScriptFdMsg runs for the message's CAN
// FD frames, before OnFdMessage; one with a TScriptMsg for its classic frames,
// before OnMessage. A CAN FD frame never reaches a TScriptMsg event.
// fd frame: 300 15 05 E8 03
// frame: 300 8 05 E8 03
// fd frame: 302x 8 01
// frame: 303 1 2A
// fd frame: 303 1 2A
procedure OnMessage_RadarObjects(msg: TScriptFdMsg);
begin
  Write('RadarObjects len ' + IntToStr(msg.len) + ' count ' + IntToStr(GetFdSignalRaw(msg, 'Count')) +
        ' range ' + FloatToStr(GetFdSignal(msg, 'Range')));
end;

procedure OnMessage_Classic(msg: TScriptMsg);
begin
  Write('Classic ' + FloatToStr(GetSignal(msg, 'Value')));
end;

procedure OnFdMessage(msg: TScriptFdMsg);
begin
  Write('fd ' + IntToHex(msg.id, 3));
end;

procedure OnMessage(msg: TScriptMsg);
begin
  Write('classic ' + IntToHex(msg.id, 3));
end;
// expect: RadarObjects len 64 count 5 range 100
// expect: fd 300
// expect: classic 300
// expect: fd 302
// expect: Classic 42
// expect: classic 303
// expect: fd 303
