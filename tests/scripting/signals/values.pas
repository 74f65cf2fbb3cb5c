// Intel, Motorola, signed and float signals of one frame, by literal names
// and by names held in variables; raw values and the message's name.
// frame: 100 8 10 27 EC 64 00 00 C0 3F
// frame: 200 2 01 03
procedure OnMessage(msg: TScriptMsg);
var name: string;
begin
  if MessageName(msg) = 'EngineData' then
  begin
    Write('speed ' + FloatToStr(GetSignal(msg, 'EngineSpeed')) + ' raw ' + IntToStr(GetSignalRaw(msg, 'EngineSpeed')));
    Write('coolant ' + FloatToStr(GetSignal(msg, 'CoolantTemp')) + ' raw ' + IntToStr(GetSignalRaw(msg, 'CoolantTemp')));
    name := 'Load';
    Write('load ' + FloatToStr(GetSignal(msg, name)));
    Write('ratio ' + FloatToStr(GetSignal(msg, 'EngineData.Ratio')));
  end
  else
    Write(MessageName(msg) + ' gear ' + SignalLabel(msg, 'Gear'));
end;
// expect: speed 2500 raw 10000
// expect: coolant -60 raw -20
// expect: load 50
// expect: ratio 1.5
// expect: GearCommand gear Drive
